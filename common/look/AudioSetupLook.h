// The look of the audio set-up dialog's lists: white boxes with the artwork's gold frames and
// arrow, DejaVu text, and menus whose chosen row is tinted gold.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class AudioSetupLook : public juce::LookAndFeel_V4
{
public:
    AudioSetupLook();
    ~AudioSetupLook() override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSetupLook)
};
