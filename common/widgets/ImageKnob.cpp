#include "widgets/ImageKnob.h"

ImageKnob::ImageKnob (const juce::String& componentName)
    : juce::Slider (componentName)
{
}

ImageKnob::~ImageKnob() = default;

void ImageKnob::paint (juce::Graphics& g)
{
    const juce::Image image = getImageForValue (getValue());

    if (! image.isValid())
        return;

    // One pixel beyond the top and left edges, so the photograph's own border does not show.
    g.drawImage (image, -1, -1, getWidth() + 1, getHeight() + 1,
                 0, 0, image.getWidth(), image.getHeight());
}
