// The Q control of the rear panel, one picture per position 1 to 6.
#pragma once
#include "widgets/ImageKnob.h"

// Loads its six pictures once in the constructor and then picks one by the current value.
class QKnob : public ImageKnob
{
public:
    explicit QKnob (juce::String componentName);
    ~QKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Cuts the value to a whole position, so 3.9 still shows picture 3. Values outside the range
    // give the first or last picture.
    juce::Image getImageForValue (double value) override;

    static const char* q_1_png;
    static const int q_1_pngSize;
    static const char* q_2_png;
    static const int q_2_pngSize;
    static const char* q_3_png;
    static const int q_3_pngSize;
    static const char* q_4_png;
    static const int q_4_pngSize;
    static const char* q_5_png;
    static const int q_5_pngSize;
    static const char* q_6_png;
    static const int q_6_pngSize;

private:
    // Counted from 0: position 1 is images[0].
    juce::Image images[6];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QKnob)
};
