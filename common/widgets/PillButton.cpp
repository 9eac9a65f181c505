/*
 * Paints a button as a pill in one of two looks, chosen for good at construction. paintButton
 * first picks fill, frame and text colours from the look and the mouse state, then softens them if
 * the button is disabled, and last draws the three layers from back to front.
 */
#include "widgets/PillButton.h"

#include "look/QuarvelSkin.h"

PillButton::PillButton (const juce::String& text, bool isFilled)
    : juce::Button (text), filled (isFilled)
{
    setButtonText (text);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PillButton::~PillButton() = default;

void PillButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const auto gold = QuarvelSkin::artworkColour (QuarvelSkin::artGold);
    const auto goldDark = QuarvelSkin::artworkColour (QuarvelSkin::artGoldDark);
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    // Half the height as corner radius turns both ends into half circles.
    const float radius = area.getHeight() / 2.0f;

    juce::Colour fill, frame, text;
    if (filled)
    {
        // Pressed is tested before hover, because a pressed button usually has the mouse over it
        // as well.
        fill = isButtonDown ? goldDark : isMouseOverButton ? gold.brighter (0.12f) : gold;
        frame = fill;
        text = juce::Colours::white;
    }
    else
    {
        fill = isButtonDown ? QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight)
                            : isMouseOverButton ? QuarvelSkin::artworkColour (QuarvelSkin::artGoldTint)
                                                : juce::Colours::white;
        frame = isMouseOverButton || isButtonDown ? gold : QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight);
        text = goldDark;
    }
    if (! isEnabled())
    {
        fill = fill.withMultipliedSaturation (0.3f).interpolatedWith (juce::Colours::white, 0.4f);
        frame = frame.withAlpha (0.5f);
        text = text.withAlpha (0.45f);
    }

    g.setColour (fill);
    g.fillRoundedRectangle (area, radius);
    g.setColour (frame);
    g.drawRoundedRectangle (area, radius, filled ? 1.0f : 1.5f);

    g.setColour (text);
    g.setFont (QuarvelSkin::artworkFont (11.5f, true, 0.4f));
    // The cast comes before the division: a height of 30 gives a radius of 14.5, cut to 14, so 7
    // pixels stay free on each side.
    g.drawText (getButtonText(), getLocalBounds().reduced ((int) radius / 2, 0), juce::Justification::centred, true);
}
