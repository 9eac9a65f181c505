/*
 * Turns an audio route and an optional microphone calibration into one line of text and paints it,
 * behind a gold dot, against the right edge of the component. setRoute() composes the text through
 * describe(), and paint() draws whatever was stored last, measuring it afresh so that the dot
 * stays just ahead of it.
 */
#include "widgets/AudioRouteLine.h"

#include "look/QuarvelSkin.h"
#include "look/Wording.h"

namespace
{
juce::String deviceName (const std::string& name)
{
    return name.empty() ? juce::String ("System default") : Wording::fromUtf8 (name);
}
} // namespace

AudioRouteLine::AudioRouteLine()
    : juce::Component ("Audio devices")
{
    // Text only: the user clicks through it.
    setInterceptsMouseClicks (false, false);
    // A default-constructed route supplies the text until the first setRoute(), which then does
    // nothing if its own text reads the same.
    text = describe ({});
}

AudioRouteLine::~AudioRouteLine() = default;

juce::String AudioRouteLine::describe (const SAudioRoute& route, const juce::String& micCalibration)
{
    juce::String line = "Output: " + deviceName (route.outputDevice) + " (" + juce::String (route.leftOutput) + "/"
                        + juce::String (route.rightOutput) + ") " + Wording::middleDot() + " Input: "
                        + deviceName (route.inputDevice) + " (" + juce::String (route.inputChannel) + ")";
    if (! route.hostApi.empty())
        line << " " << Wording::middleDot() << " " << Wording::fromUtf8 (route.hostApi);
    if (micCalibration.isNotEmpty())
        line << micPart (micCalibration);
    return line;
}

juce::String AudioRouteLine::micPart (const juce::String& micCalibration)
{
    return " " + Wording::middleDot() + " Mic: " + micCalibration;
}

void AudioRouteLine::setRoute (const SAudioRoute& route, const juce::String& micCalibration)
{
    const auto next = describe (route, micCalibration);
    // The finished texts are compared, not the routes, so a change that does not show in the line
    // costs no repaint.
    if (next == text)
        return;
    text = next;
    repaint();
}

void AudioRouteLine::paint (juce::Graphics& g)
{
    // A gold dot leads the line, like the marks of the artwork; the text is set soft and small.
    auto font = QuarvelSkin::artworkFont (10.5f);
    const float textWidth = font.getStringWidthFloat (text);
    const float dot = 5.0f;
    const float gap = 7.0f;
    const auto area = getLocalBounds().toFloat();
    // In a component 200 wide, a text of 120 puts the dot at 200 - 120 - 5 - 7 = 68 and the text
    // at 80. A text too long for the room starts at 0 and is cut with an ellipsis.
    const float left = juce::jmax (0.0f, area.getRight() - textWidth - dot - gap);

    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGold));
    g.fillEllipse (left, area.getCentreY() - dot / 2.0f, dot, dot);

    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artTextSoft));
    g.setFont (font);
    g.drawText (text, area.withLeft (left + dot + gap), juce::Justification::centredLeft, true);
}
