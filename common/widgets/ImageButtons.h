// Every image button of the screens is set up the same way: its pictures come from the image
// cache, drawn at full opacity without an overlay colour, and the whole rectangle reacts to the
// mouse.
#pragma once
#include <memory>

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
/** Creates a screen's button (Next, Back and their like) and adds it on top of the screen's
    children, then sets its tooltip (none if empty), button text, listener and pictures. */
inline std::unique_ptr<juce::ImageButton> addImageButton(juce::Component& screen, const juce::String& name,
                                                         const juce::String& tooltip, const juce::String& buttonText,
                                                         juce::Button::Listener* listener, const juce::Image& normal,
                                                         const juce::Image& over, const juce::Image& down,
                                                         bool keepRatio = true)
{
    auto button = std::make_unique<juce::ImageButton>(name);
    screen.addAndMakeVisible(*button);
    if (tooltip.isNotEmpty())
        button->setTooltip(tooltip);
    button->setButtonText(buttonText);
    button->addListener(listener);
    setButtonImages(button.get(), keepRatio, normal, over, down);
    return button;
}
} // namespace quarvel
