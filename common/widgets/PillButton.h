// A text button drawn like the artwork's buttons: a pill with a gold frame and dark gold text,
// or, for the button that goes on, filled gold with white text. For the few buttons that have
// no picture of their own (the audio set-up and its dialog).
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class PillButton : public juce::Button
{
public:
    PillButton (const juce::String& text, bool filled);
    ~PillButton() override;

    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    const bool filled;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PillButton)
};
