#include "widgets/DepthKnob.h"

DepthKnob::DepthKnob (juce::String componentName)
    : ImageKnob (componentName)
{
    setRange (1.0, 6.0, 1.0);
    setSize (1, 1);

    const char* const data[6] = { depth_1_png, depth_2_png, depth_3_png, depth_4_png, depth_5_png, depth_6_png };
    const int sizes[6] = { depth_1_pngSize, depth_2_pngSize, depth_3_pngSize, depth_4_pngSize, depth_5_pngSize, depth_6_pngSize };

    for (int i = 0; i < 6; ++i)
        images[i] = juce::ImageCache::getFromMemory (data[i], sizes[i]);
}

DepthKnob::~DepthKnob() = default;

void DepthKnob::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    ImageKnob::paint (g);
}

void DepthKnob::resized()
{
    // The picture is the whole control: no text box or buttons to lay out.
}

juce::Image DepthKnob::getImageForValue (double value)
{
    int position = 1;

    if (value < getMinimum())
        position = 1;
    else if (value > getMaximum())
        position = 6;
    else if (value >= 1.0)
        position = juce::jmin (6, (int) value); // an owner's wider range must not index past the pictures

    return images[position - 1];
}
