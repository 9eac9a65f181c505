// The depth control of the rear panel, one picture per position 1 to 6.
#pragma once
#include "widgets/ImageKnob.h"

// Shows one of six pictures, picked by cutting the value down to a whole position: 3.7 gives the
// third. Values below the range give the first picture and values above it the sixth.
class DepthKnob : public ImageKnob
{
public:
    explicit DepthKnob (juce::String componentName);
    ~DepthKnob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::Image getImageForValue (double value) override;

    static const char* depth_1_png;
    static const int depth_1_pngSize;
    static const char* depth_2_png;
    static const int depth_2_pngSize;
    static const char* depth_3_png;
    static const int depth_3_pngSize;
    static const char* depth_4_png;
    static const int depth_4_pngSize;
    static const char* depth_5_png;
    static const int depth_5_pngSize;
    static const char* depth_6_png;
    static const int depth_6_pngSize;

private:
    // Filled in the constructor and indexed by position - 1, so position 1 is images[0].
    juce::Image images[6];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DepthKnob)
};
