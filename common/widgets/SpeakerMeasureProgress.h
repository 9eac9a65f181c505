// Measuring panel: a diagram, a caption and a progress bar that fills once while a test runs.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class SpeakerMeasureProgress : public juce::Component,
                               public juce::Timer,
                               public juce::ActionListener,
                               public juce::Slider::Listener
{
public:
    explicit SpeakerMeasureProgress (const juce::String& title);
    ~SpeakerMeasureProgress() override;

    void setDurationMillis (unsigned int newDurationMillis);
    unsigned int getDurationMillis() const;

    void startAnimation();
    void stopAnimation();

    /** The text under the diagram: the running test's message, else the title. */
    juce::String getCaption() const;
    juce::Slider* getProgressBar() const noexcept { return progressBar.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void actionListenerCallback (const juce::String& message) override;
    void sliderValueChanged (juce::Slider* slider) override;

    static const char* measuringdiagram_png;
    static const int measuringdiagram_pngSize;

private:
    int count = 0;
    juce::String title;
    juce::String message;
    unsigned int durationMillis = 15000;
    std::unique_ptr<juce::Slider> progressBar;
    juce::Image diagram;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeakerMeasureProgress)
};
