/*
 * Loads the arrow pictures through JUCE's image cache and paints the up or the down one, as the
 * constructor's flag decides, centred in the button's bounds. juce::Button::paint works out the
 * hover and pressed states and hands them to paintButton, which turns them into an opacity.
 */
#include "look/SpinnerButton.h"

SpinnerButton::SpinnerButton (bool increment)
    : juce::Button (juce::String()), isIncrement (increment)
{
    setTooltip ("Click, or drag horizontally, to adjust the value. Hold the Alt key for fine-grain adjustments.");

    leftImage = juce::ImageCache::getFromMemory (spinnerLeft_png, spinnerLeft_pngSize);
    rightImage = juce::ImageCache::getFromMemory (spinnerRight_png, spinnerRight_pngSize);
    upImage = juce::ImageCache::getFromMemory (spinnerUp_png, spinnerUp_pngSize);
    downImage = juce::ImageCache::getFromMemory (spinnerDown_png, spinnerDown_pngSize);
}

SpinnerButton::~SpinnerButton()
{
    // Give the pictures back to the cache.
    leftImage = {};
    rightImage = {};
    upImage = {};
    downImage = {};
}

void SpinnerButton::paint (juce::Graphics& g)
{
    juce::Button::paint (g);
}

void SpinnerButton::resized()
{
    // The owning slider sets the bounds; the arrow is placed at paint time.
}

juce::Image SpinnerButton::getArrowImage() const
{
    return isIncrement ? upImage : downImage;
}

void SpinnerButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    // Pressed is tested before hover, since a pressed button usually has the mouse over it too:
    // 1.0 pressed, 0.95 hovered, 0.8 at rest.
    float opacity = 0.8f;

    if (isButtonDown)
        opacity = 1.0f;
    else if (isMouseOverButton)
        opacity = 0.95f;

    g.setOpacity (opacity);
    // The final false draws the picture's own colours instead of filling its shape with the
    // current brush.
    g.drawImageWithin (getArrowImage(), 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, false);
}
