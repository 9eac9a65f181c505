// One line over the top of the measurement graph that says what a file action did: saved,
// opened, or why it could not. It goes away by itself, or when clicked.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class GraphNotice : public juce::Component,
                    private juce::Timer
{
public:
    GraphNotice();
    ~GraphNotice() override;

    /** Shows text, marked as a problem or as done, centred at the top of area (in the
        parent's coordinates). */
    void show (const juce::String& text, bool isProblem, juce::Rectangle<int> area);
    void dismiss();

    /** The line shown, empty while nothing is shown. */
    const juce::String& getText() const noexcept { return text; }
    bool isProblem() const noexcept { return problem; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& e) override;

    static constexpr int doneMs = 6000;
    static constexpr int problemMs = 12000;

private:
    void timerCallback() override;

    juce::String text;
    bool problem = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphNotice)
};
