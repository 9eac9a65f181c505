// Every image button of the screens is set up the same way: its pictures come from the image
// cache, drawn at full opacity without an overlay colour, and the whole rectangle reacts to the
// mouse.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

namespace quarvel
{
inline juce::Image picture(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

inline void setButtonImages(juce::ImageButton* button, bool keepRatio, const juce::Image& normal,
                            const juce::Image& over, const juce::Image& down)
{
    button->setImages(false, true, keepRatio,
                      normal, 1.0f, juce::Colour(0x00000000),
                      over, 1.0f, juce::Colour(0x00000000),
                      down, 1.0f, juce::Colour(0x00000000),
                      0.0f);
}

inline void setButtonImages(juce::ImageButton* button, const juce::Image& normal, const juce::Image& over,
                            const juce::Image& down)
{
    setButtonImages(button, true, normal, over, down);
}
} // namespace quarvel
