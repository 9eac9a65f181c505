#include "widgets/QKnob.h"

QKnob::QKnob (juce::String componentName)
    : ImageKnob (componentName)
{
    const char* const data[6] = { q_1_png, q_2_png, q_3_png, q_4_png, q_5_png, q_6_png };
    const int sizes[6] = { q_1_pngSize, q_2_pngSize, q_3_pngSize, q_4_pngSize, q_5_pngSize, q_6_pngSize };

    for (int i = 0; i < 6; ++i)
        images[i] = juce::ImageCache::getFromMemory (data[i], sizes[i]);

    setSize (1, 1);
    setRange (1.0, 6.0, 1.0);
}

QKnob::~QKnob() = default;

void QKnob::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    ImageKnob::paint (g);
}

void QKnob::resized()
{
    // The picture is the whole control: no text box or buttons to lay out.
}

juce::Image QKnob::getImageForValue (double value)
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
