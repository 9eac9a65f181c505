#include "widgets/ListeningPositionsLine.h"

#include "look/QuarvelSkin.h"
#include "look/Wording.h"
#include "widgets/ImageButtons.h"

#include <cmath>

namespace
{
// The marks of the picture (resources/draw/room.py draws them open at these places): the
// listening spot, and a ring round it.
const juce::Point<float> spotInPicture (42.0f, 44.0f);
const float ringRadius = 13.0f;
const float markRadius = 2.8f;
const int marksOnRing = ListeningPositionsLine::kMaxPositions - 1;

const float textSize = 12.0f;
const int textRowHeight = 26;
const int gapAfterPicture = 10;
} // namespace

ListeningPositionsLine::ListeningPositionsLine()
    : juce::Component ("Listening positions")
{
    // Text and picture only: the user clicks through it.
    setInterceptsMouseClicks (false, false);
    area = quarvel::picture (listeningArea_png, listeningArea_pngSize);
    setPositions (1);
}

ListeningPositionsLine::~ListeningPositionsLine() = default;

void ListeningPositionsLine::setPositions (int measured)
{
    positions = juce::jlimit (1, kMaxPositions, measured);
    const auto next = Wording::listeningPositionLine (positions, kMaxPositions);
    if (next == text)
        return;
    text = next;
    repaint();
}

float ListeningPositionsLine::pictureScale() const
{
    // Drawn at its size, or smaller to fit a lower line.
    return area.getHeight() > 0 && getHeight() > 0 ? juce::jmin (1.0f, (float) getHeight() / (float) area.getHeight()) : 1.0f;
}

int ListeningPositionsLine::getIdealWidth() const
{
    return getPictureBounds().getWidth() + gapAfterPicture
           + (int) std::ceil (QuarvelSkin::artworkFont (textSize).getStringWidthFloat (text)) + 1;
}

juce::Rectangle<int> ListeningPositionsLine::getPictureBounds() const
{
    const int w = juce::roundToInt ((float) area.getWidth() * pictureScale());
    const int h = juce::roundToInt ((float) area.getHeight() * pictureScale());
    return { 0, (getHeight() - h) / 2, w, h };
}

juce::Point<float> ListeningPositionsLine::getMarkCentre (int index) const
{
    auto centre = spotInPicture;
    if (index > 0)
    {
        // Clockwise from straight ahead, towards the speakers.
        const float angle = juce::MathConstants<float>::twoPi * (float) (index - 1) / (float) marksOnRing;
        centre += { ringRadius * std::sin (angle), -ringRadius * std::cos (angle) };
    }
    return centre * pictureScale() + getPictureBounds().getPosition().toFloat();
}

void ListeningPositionsLine::paint (juce::Graphics& g)
{
    const auto pictureBounds = getPictureBounds();
    g.drawImage (area, pictureBounds.toFloat());

    // The measured positions' marks filled in gold, over their open rings.
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGold));
    for (int i = 0; i < positions; ++i)
    {
        const auto c = getMarkCentre (i);
        const float r = (markRadius + 0.6f) * pictureScale();
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    }

    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    g.setFont (QuarvelSkin::artworkFont (textSize));
    // On the picture's lowest row, so that the picture may reach up beside what stands above
    // the line.
    g.drawText (text, getLocalBounds().withTrimmedLeft (pictureBounds.getRight() + gapAfterPicture)
                                      .removeFromBottom (juce::jmin (getHeight(), textRowHeight)),
                juce::Justification::centredLeft, true);
}
