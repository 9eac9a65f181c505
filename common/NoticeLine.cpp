/*
 * Draws a one-line notice on a rounded gold card and stays hidden while there is no text. Text,
 * visibility and repaint change together in one method, and clearing goes through it too.
 */
#include "NoticeLine.h"

#include "QuarvelSkin.h"

NoticeLine::NoticeLine()
    : juce::Component ("Notice")
{
    // Clicks pass through to whatever lies beneath the card.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

NoticeLine::~NoticeLine() = default;

void NoticeLine::show (const juce::String& notice)
{
    text = notice;
    setVisible (text.isNotEmpty());
    repaint();
}

void NoticeLine::clear()
{
    show ({});
}

void NoticeLine::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    // Inset by half a pixel so that the one-pixel outline falls wholly inside the bounds and is
    // not clipped.
    const auto card = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldTint));
    g.fillRoundedRectangle (card, 8.0f);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    g.drawRoundedRectangle (card, 8.0f, 1.0f);

    // A gold disc with an exclamation mark, where the suggestion has its tick.
    const float markX = 16.0f;
    const float markY = (float) getHeight() / 2.0f;
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGold));
    g.fillEllipse (markX - 7.0f, markY - 7.0f, 14.0f, 14.0f);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (markX - 1.0f, markY - 4.5f, 2.0f, 6.0f, 1.0f);
    g.fillEllipse (markX - 1.1f, markY + 2.4f, 2.2f, 2.2f);

    auto font = QuarvelSkin::artworkFont (12.0f);
    const auto area = getLocalBounds().withTrimmedLeft (32).withTrimmedRight (10);
    // Long text gets a font 0.25 smaller on each pass until it fits; at 9.5 points the loop gives
    // up and drawText ends the text with an ellipsis.
    while (font.getHeightInPoints() > 9.5f && font.getStringWidthFloat (text) > (float) area.getWidth())
        font = QuarvelSkin::artworkFont (font.getHeightInPoints() - 0.25f);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    g.setFont (font);
    g.drawText (text, area, juce::Justification::centredLeft, true);
}
