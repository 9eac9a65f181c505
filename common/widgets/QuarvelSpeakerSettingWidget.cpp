/*
 * Joins three rotary knobs and a faceplate picture into one control and converts between the
 * knobs' smooth values and whole-number Settings. setSettings writes to the knobs and getSettings
 * reads them back. A turned knob comes in through sliderValueChanged, which refreshes its tooltip;
 * an owner that wants to follow the values registers its own listener.
 */
#include "widgets/QuarvelSpeakerSettingWidget.h"
#include "widgets/DepthKnob.h"
#include "widgets/FreqKnob.h"
#include "widgets/QKnob.h"

namespace
{
// Runs after the knob's own constructor and replaces the range set there, such as the interval of
// 1 in QKnob.
void setUpKnob (juce::Slider& knob, double minimum, double maximum, juce::Slider::Listener* listener)
{
    // Interval 0: the knob turns smoothly and the picture changes at its own bounds.
    knob.setRange (minimum, maximum, 0.0);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 80, 20);
    knob.addListener (listener);
}
} // namespace

QuarvelSpeakerSettingWidget::QuarvelSpeakerSettingWidget()
    : juce::Component ("Speaker Setting Widget")
{
    qKnob = std::make_unique<QKnob> (juce::String());
    addAndMakeVisible (*qKnob);
    setUpKnob (*qKnob, 1.0, 6.0, this);

    freqKnob = std::make_unique<FreqKnob> (juce::String());
    addAndMakeVisible (*freqKnob);
    setUpKnob (*freqKnob, 40.0, 280.0, this);

    depthKnob = std::make_unique<DepthKnob> (juce::String());
    addAndMakeVisible (*depthKnob);
    setUpKnob (*depthKnob, 1.0, 6.0, this);

    faceplate = juce::ImageCache::getFromMemory (faceplate_png, faceplate_pngSize);
    // Calls resized at once, which uses the three knobs, so they must exist before this line.
    setSize (366, 86);
    reset();
}

QuarvelSpeakerSettingWidget::~QuarvelSpeakerSettingWidget() = default;

QuarvelSpeakerSettingWidget::Settings QuarvelSpeakerSettingWidget::getSettings() const
{
    // The casts cut off the fraction: a knob at 99.9 reads as 99.
    return Settings ((int) qKnob->getValue(), (int) freqKnob->getValue(), (int) depthKnob->getValue());
}

void QuarvelSpeakerSettingWidget::setSettings (const Settings& settings, bool sendUpdateMessage)
{
    const auto notification = sendUpdateMessage ? juce::sendNotificationAsync : juce::dontSendNotification;

    qKnob->setValue (settings.q, notification);
    freqKnob->setValue (settings.frequency, notification);
    depthKnob->setValue (settings.depth, notification);

    // Done here directly, because a silent change never reaches sliderValueChanged and an
    // asynchronous one reaches it later.
    updateKnobTooltip (qKnob.get());
    updateKnobTooltip (freqKnob.get());
    updateKnobTooltip (depthKnob.get());
}

void QuarvelSpeakerSettingWidget::reset()
{
    // The defaults 1, 40 and 1 are the lower ends of the knobs' ranges.
    setSettings (Settings(), true);
}

void QuarvelSpeakerSettingWidget::addSliderListener (juce::Slider::Listener* listener)
{
    freqKnob->addListener (listener);
    depthKnob->addListener (listener);
    qKnob->addListener (listener);
}

void QuarvelSpeakerSettingWidget::updateKnobTooltip (juce::Slider* knob) const
{
    // Any slider can be passed in, so those that are not one of the three knobs are left alone.
    if (knob == nullptr || (knob != qKnob.get() && knob != freqKnob.get() && knob != depthKnob.get()))
        return;

    knob->setTooltip (juce::String::formatted ("%d", (int) knob->getValue()));
}

void QuarvelSpeakerSettingWidget::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    if (faceplate.isValid())
        g.drawImageWithin (faceplate, 0, 0, 366, 86, juce::RectanglePlacement::centred, false);
}

void QuarvelSpeakerSettingWidget::resized()
{
    // Each knob is 118 wide with 5 pixels between them, so the last ends at 364 of the 366-pixel
    // faceplate.
    qKnob->setBounds (0, 0, 118, 86);
    freqKnob->setBounds (123, 0, 118, 86);
    depthKnob->setBounds (246, 0, 118, 86);
}

void QuarvelSpeakerSettingWidget::sliderValueChanged (juce::Slider* knob)
{
    updateKnobTooltip (knob);
}
