/*
 * Holds one notice and draws it on a single line in the shared card. show stores the text and
 * derives visibility from it, clear goes through show with an empty text, and paint draws what was
 * stored last.
 */
#include "widgets/NoticeLine.h"

#include "widgets/NoticeCard.h"
#include "look/QuarvelSkin.h"

NoticeLine::NoticeLine()
    : juce::Component ("Notice")
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

NoticeLine::~NoticeLine() = default;

void NoticeLine::show (const juce::String& notice)
{
    text = notice;
    setVisible (text.isNotEmpty());
    // A second notice while the first is still visible changes no visibility, so the redraw has to
    // be asked for.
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

    // A gold disc with an exclamation mark, where the suggestion has its tick.
    NoticeCard::drawCard (g, getLocalBounds().toFloat().reduced (0.5f));
    NoticeCard::drawMark (g, { 16.0f, (float) getHeight() / 2.0f }, NoticeCard::Mark::exclamation,
                          QuarvelSkin::artworkColour (QuarvelSkin::artGold));

    const auto area = getLocalBounds().withTrimmedLeft (32).withTrimmedRight (10);
    // Tries 12.0 down to 9.5 in quarter points; text still too wide at 9.5 is cut with an ellipsis
    // by drawText.
    const float size = NoticeCard::fittedTextSize ([this] (float sz) { return QuarvelSkin::artworkFont (sz).getStringWidthFloat (text); },
                                                   (float) area.getWidth(), 12.0f, 9.5f);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    g.setFont (QuarvelSkin::artworkFont (size));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}
