// Arrow button of an inc/dec slider (up for increment, down for decrement).
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

// Keeps its arrow pictures for as long as the button lives and picks between them with a direction
// fixed at construction, so painting needs no lookup or decoding.
class SpinnerButton : public juce::Button
{
public:
    explicit SpinnerButton (bool isIncrement);
    ~SpinnerButton() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    /** The arrow this button draws. */
    juce::Image getArrowImage() const;

    // Data and size form a pair: the constructor hands both to the image cache, so a replaced
    // picture needs its byte count changed with it.
    static const char* spinnerUp_png;
    static const int spinnerUp_pngSize;
    static const char* spinnerDown_png;
    static const int spinnerDown_pngSize;
    static const char* spinnerLeft_png;
    static const int spinnerLeft_pngSize;
    static const char* spinnerRight_png;
    static const int spinnerRight_pngSize;

private:
    juce::Image leftImage;
    juce::Image rightImage;
    juce::Image upImage;
    juce::Image downImage;
    bool isIncrement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpinnerButton)
};
