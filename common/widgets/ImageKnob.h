// A slider that paints nothing but a picture chosen from its value.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class ImageKnob : public juce::Slider
{
public:
    explicit ImageKnob (const juce::String& componentName);
    ~ImageKnob() override;

    /** The picture for a value; an invalid image means nothing is drawn. */
    virtual juce::Image getImageForValue (double value) = 0;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageKnob)
};
