// The program's only top-level window: shows the state machine's active screen and swaps it
// whenever the state machine reports a change.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class QuarvelStateMachine;

class TamselMainWindow : public juce::DocumentWindow,
                         public juce::ActionListener
{
public:
    explicit TamselMainWindow(QuarvelStateMachine* viewController);
    ~TamselMainWindow() override;

    /** Only remembers the state machine; the window neither listens to it nor shows it. */
    void setViewController(QuarvelStateMachine* newViewController);
    /** Listens to the state machine, shows its active screen and the window, centred. A window
        made without one is ready on the display before the first screen is, and waits for this. */
    void showStateMachine(QuarvelStateMachine* stateMachine);
    void setActiveComponent(juce::Component* component);

    void closeButtonPressed() override;
    void actionListenerCallback(const juce::String& message) override;

    juce::TooltipWindow* getTooltipWindow() const { return tooltipWindow.get(); }

private:
    QuarvelStateMachine* viewController = nullptr;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE(TamselMainWindow)
};
