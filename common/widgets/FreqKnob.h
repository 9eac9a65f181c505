// The frequency control of the rear panel: 32 marked positions from 40 Hz to 280 Hz.
#pragma once
#include <array>

#include "widgets/ImageKnob.h"

// Shows the picture of the marked position that a frequency falls to. The lookup walks a table of
// inclusive upper bounds in Hz and takes the first row whose bound is not below the value. A
// picture is decoded when its row is first asked for and then stays in the knob, so later calls
// only pay for the walk.
class FreqKnob : public ImageKnob
{
public:
    explicit FreqKnob (juce::String componentName);
    ~FreqKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // A value of 43.0 still gives the 42 picture, while 43.1 goes on to 44, whose bound is 45.0.
    // Anything up to 40.0 gives the first picture. A NaN fails every comparison and so ends on the
    // last row, the 280 picture.
    juce::Image getImageForValue (double value) override;

    // Each data pointer goes with the byte count declared after it; the table passes the two
    // together to the image cache, so they must be changed as a pair.
    static const char* freq_40_png;
    static const int freq_40_pngSize;
    static const char* freq_42_png;
    static const int freq_42_pngSize;
    static const char* freq_44_png;
    static const int freq_44_pngSize;
    static const char* freq_46_png;
    static const int freq_46_pngSize;
    static const char* freq_48_png;
    static const int freq_48_pngSize;
    static const char* freq_50_png;
    static const int freq_50_pngSize;
    static const char* freq_52_png;
    static const int freq_52_pngSize;
    static const char* freq_54_png;
    static const int freq_54_pngSize;
    static const char* freq_56_png;
    static const int freq_56_pngSize;
    static const char* freq_58_png;
    static const int freq_58_pngSize;
    static const char* freq_60_png;
    static const int freq_60_pngSize;
    static const char* freq_63_png;
    static const int freq_63_pngSize;
    static const char* freq_66_png;
    static const int freq_66_pngSize;
    static const char* freq_68_png;
    static const int freq_68_pngSize;
    static const char* freq_70_png;
    static const int freq_70_pngSize;
    static const char* freq_75_png;
    static const int freq_75_pngSize;
    static const char* freq_80_png;
    static const int freq_80_pngSize;
    static const char* freq_85_png;
    static const int freq_85_pngSize;
    static const char* freq_90_png;
    static const int freq_90_pngSize;
    static const char* freq_95_png;
    static const int freq_95_pngSize;
    static const char* freq_100_png;
    static const int freq_100_pngSize;
    static const char* freq_105_png;
    static const int freq_105_pngSize;
    static const char* freq_110_png;
    static const int freq_110_pngSize;
    static const char* freq_120_png;
    static const int freq_120_pngSize;
    static const char* freq_140_png;
    static const int freq_140_pngSize;
    static const char* freq_160_png;
    static const int freq_160_pngSize;
    static const char* freq_180_png;
    static const int freq_180_pngSize;
    static const char* freq_200_png;
    static const int freq_200_pngSize;
    static const char* freq_220_png;
    static const int freq_220_pngSize;
    static const char* freq_240_png;
    static const int freq_240_pngSize;
    static const char* freq_260_png;
    static const int freq_260_pngSize;
    static const char* freq_280_png;
    static const int freq_280_pngSize;

private:
    // Sizes both the table of bounds and the pictures array. A new position needs this raised and
    // its row put in ascending order, with the infinite bound kept last.
    static constexpr int numPictures = 32;
    std::array<juce::Image, numPictures> pictures; // one per marked position, decoded when first shown

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FreqKnob)
};
