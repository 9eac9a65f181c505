/*
 * Draws the shared parts of a notice, the card and its round mark, and finds a text size that fits
 * a width. The functions keep no state: callers pass in the place and size, and draw their own
 * text after the card.
 */
#include "widgets/NoticeCard.h"

#include <algorithm>

#include "look/QuarvelSkin.h"

namespace
{
const float cornerRadius = 8.0f;
}

void NoticeCard::drawCard (juce::Graphics& g, juce::Rectangle<float> card)
{
    drawCard (g, card, QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
}

void NoticeCard::drawCard (juce::Graphics& g, juce::Rectangle<float> card, juce::Colour frame)
{
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldTint));
    g.fillRoundedRectangle (card, cornerRadius);
    g.setColour (frame);
    // Drawn after the fill, which would otherwise cover the inner half of the line.
    g.drawRoundedRectangle (card, cornerRadius, 1.0f);
}

void NoticeCard::drawMark (juce::Graphics& g, juce::Point<float> centre, Mark mark, juce::Colour disc, float radius)
{
    const float x = centre.x;
    const float y = centre.y;
    // The mark's strokes are drawn for a 7-pixel disc and scaled with it.
    const float s = radius / 7.0f;
    g.setColour (disc);
    g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
    g.setColour (juce::Colours::white);
    if (mark == Mark::exclamation)
    {
        // At radius 7 the bar runs from 4.6 above the centre to 1.2 below it, and the dot starts
        // at 2.3 below. Widths stay fixed in pixels at other radii.
        g.fillRoundedRectangle (x - 1.0f, y - 4.6f * s, 2.0f, 5.8f * s, 1.0f);
        g.fillEllipse (x - 1.1f, y + 2.3f * s, 2.2f, 2.2f);
        return;
    }
    juce::Path tick;
    tick.startNewSubPath (x - 3.2f * s, y + 0.2f * s);
    tick.lineTo (x - 0.8f * s, y + 2.8f * s);
    tick.lineTo (x + 3.6f * s, y - 2.8f * s);
    g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

float NoticeCard::fittedTextSize (const std::function<float (float)>& widthAt, float width, float size, float smallest)
{
    // The last step can pass the limit: from 11.0 with a smallest of 10.9 it lands on 10.75, and
    // the max below brings it back to 10.9.
    while (size > smallest && widthAt (size) > width)
        size -= 0.25f;
    return std::max (size, smallest);
}
