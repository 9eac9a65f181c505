// Wizard screen explaining the room analysis that follows.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "screens/StateDelegator.h"

// Each button click becomes one StateDelegator action, so the screen never decides which screen
// follows. Clicks have no effect until setDelegate() has supplied a receiver.
class QuarvelRoomAnalysisScreen : public juce::Component,
                                  public juce::Button::Listener,
                                  public StateDelegator
{
public:
    QuarvelRoomAnalysisScreen();
    ~QuarvelRoomAnalysisScreen() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* b) override;

    // Calls are not counted: after two calls to beginningAnalysis(), a single endingAnalysis()
    // enables both buttons again.
    void beginningAnalysis();
    void endingAnalysis();

    juce::ImageButton* getNextButton() const { return nextButton.get(); }
    juce::ImageButton* getBackButton() const { return backButton.get(); }
    const juce::Image& getBackground() const { return background; }

    // Each picture is a pointer to encoded image data plus its length in bytes; the two must be
    // replaced together.
    static const char* step3_png;
    static const int step3_pngSize;
    static const char* next_png;
    static const int next_pngSize;
    static const char* next_over_png;
    static const int next_over_pngSize;
    static const char* next_down_png;
    static const int next_down_pngSize;
    static const char* back_png;
    static const int back_pngSize;
    static const char* back_over_png;
    static const int back_over_pngSize;
    static const char* back_down_png;
    static const int back_down_pngSize;

private:
    // The screen owns its buttons; the getters lend plain pointers that are valid only while the
    // screen exists.
    std::unique_ptr<juce::ImageButton> nextButton;
    std::unique_ptr<juce::ImageButton> backButton;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(QuarvelRoomAnalysisScreen)
};
