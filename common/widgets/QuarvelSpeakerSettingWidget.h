// One speaker's rear-panel filter controls: the control strip picture with the Q, frequency and
// depth knobs in front of it.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// Forward declarations suffice for the unique_ptr members as long as the destructor is defined in
// the source file, where the knob types are complete.
class QKnob;
class FreqKnob;
class DepthKnob;

class QuarvelSpeakerSettingWidget : public juce::Component,
                                    public juce::Slider::Listener
{
public:
    // One position of the three knobs in whole numbers. Nothing is checked here; the knobs limit
    // the values to their ranges when setSettings applies them.
    struct Settings
    {
        Settings() = default;
        Settings (int q_, int frequency_, int depth_) : q (q_), frequency (frequency_), depth (depth_) {}

        bool operator== (const Settings& other) const
        {
            return q == other.q && frequency == other.frequency && depth == other.depth;
        }
        bool operator!= (const Settings& other) const { return ! operator== (other); }

        int q = 1;
        int frequency = 40;
        int depth = 1;
    };

    QuarvelSpeakerSettingWidget();
    ~QuarvelSpeakerSettingWidget() override;

    Settings getSettings() const;
    // With sendUpdateMessage the knobs tell their listeners asynchronously, otherwise not at all.
    // The tooltips are refreshed in both cases.
    void setSettings (const Settings& settings, bool sendUpdateMessage);
    void reset();

    /** Lets the owner hear every knob movement. */
    void addSliderListener (juce::Slider::Listener* listener);
    // Shows the knob's value without its fraction, as getSettings returns it; null and foreign
    // sliders are ignored.
    void updateKnobTooltip (juce::Slider* knob) const;

    // The widget keeps ownership of the knob; the pointer is good for as long as the widget lives.
    QKnob* getQKnob() const noexcept { return qKnob.get(); }
    FreqKnob* getFreqKnob() const noexcept { return freqKnob.get(); }
    DepthKnob* getDepthKnob() const noexcept { return depthKnob.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* knob) override;

    static const char* faceplate_png;
    static const int faceplate_pngSize;

private:
    std::unique_ptr<QKnob> qKnob;
    std::unique_ptr<FreqKnob> freqKnob;
    std::unique_ptr<DepthKnob> depthKnob;
    juce::Image faceplate;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuarvelSpeakerSettingWidget)
};
