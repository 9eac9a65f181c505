// Wizard screen on connecting the speakers and placing the measurement microphone.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "screens/StateDelegator.h"

class NoticeLine;
class PillButton;

class StepFour : public juce::Component,
                 public juce::Button::Listener,
                 public StateDelegator
{
public:
    StepFour();
    // Defined in the source file, where PillButton and NoticeLine are complete types. Deleting the
    // unique_ptr members needs their full definitions, and this header only declares them.
    ~StepFour() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* b) override;

    // The getters lend raw pointers that stay owned by the screen, so callers must neither delete
    // them nor use them after it is gone.
    juce::ImageButton* getNextButton() const { return nextButton.get(); }
    juce::ImageButton* getBackButton() const { return backButton.get(); }
    // Not inline like its neighbours: turning a PillButton* into a juce::Button* needs
    // PillButton's full definition.
    juce::Button* getAudioSetupButton() const;
    /** The line that tells about a saved audio device that had to be replaced (hidden if none). */
    NoticeLine* getNotice() const { return notice.get(); }
    const juce::Image& getBackground() const { return background; }

    // Data pointer and byte count are handed over together, so the two of a pair must be changed
    // together.
    static const char* step_4_png;
    static const int step_4_pngSize;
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
    std::unique_ptr<juce::ImageButton> nextButton;
    std::unique_ptr<juce::ImageButton> backButton;
    std::unique_ptr<PillButton> audioSetupButton;
    std::unique_ptr<NoticeLine> notice;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(StepFour)
};
