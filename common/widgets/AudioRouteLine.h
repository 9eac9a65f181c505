// One small line on the level and measurement screens that says which audio devices and
// channels the runs use, e.g. "Output: System default (1/2) · Input: System default (1)", and
// the microphone's calibration.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include "AudioRoute.h"

class AudioRouteLine : public juce::Component
{
public:
    AudioRouteLine();
    ~AudioRouteLine() override;

    /** The line for a route: each device by name ("System default" for the default), its
        channels in brackets, the sound system when one was chosen, and the microphone's
        calibration file when there is one ("Mic: UMIK 7000123.txt"). */
    static juce::String describe (const SAudioRoute& route, const juce::String& micCalibration = {});
    /** The part describe() adds for a calibration, with the mark that leads it: " · Mic: name". */
    static juce::String micPart (const juce::String& micCalibration);

    void setRoute (const SAudioRoute& route, const juce::String& micCalibration = {});
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioRouteLine)
};
