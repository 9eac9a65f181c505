// Wizard state 5: the output-level step. The user switches test noise on, sets the level at the
// microphone and switches it off again; the measuring panel runs while the noise plays.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "audio/InputLevelReading.h"
#include "screens/StateDelegator.h"

class LevelMeter;
class AudioRouteLine;
class SpeakerMeasureProgress;

class StepFive : public juce::Component,
                 public juce::Button::Listener,
                 public StateDelegator
{
public:
    StepFive();
    ~StepFive() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* b) override;

    bool isPlayingNoise() const;
    /** Stores the flag only. */
    void setIsPlayingNoise (bool isPlaying);
    /** Noise switched on: Next and Back are locked and the meter is live until endingNoise(). */
    void beginningNoise();
    void endingNoise();
    /** The microphone's level while the noise plays. */
    void showInputLevel (const InputLevelReading& reading);

    juce::ImageButton* getNextButton() const noexcept { return nextButton.get(); }
    juce::ImageButton* getBackButton() const noexcept { return backButton.get(); }
    juce::ImageButton* getNoiseButton() const noexcept { return noiseButton.get(); }
    SpeakerMeasureProgress* getMeasureProgress() const noexcept { return measureProgress.get(); }
    LevelMeter* getLevelMeter() const noexcept { return levelMeter.get(); }

    static const char* step_5_png;
    static const int step_5_pngSize;
    static const char* playNoise_png;
    static const int playNoise_pngSize;
    static const char* playNoiseOver_png;
    static const int playNoiseOver_pngSize;
    static const char* playNoiseDown_png;
    static const int playNoiseDown_pngSize;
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

    /** The line that says which audio devices the runs use. */
    AudioRouteLine* getRouteLine() const noexcept { return routeLine.get(); }

private:
    std::unique_ptr<AudioRouteLine> routeLine;
    bool playingNoise = false;
    std::unique_ptr<juce::ImageButton> nextButton;
    std::unique_ptr<juce::ImageButton> backButton;
    std::unique_ptr<juce::ImageButton> noiseButton;
    std::unique_ptr<SpeakerMeasureProgress> measureProgress;
    std::unique_ptr<LevelMeter> levelMeter;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepFive)
};
