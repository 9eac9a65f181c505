/*
 * Shows the two speakers' suggested settings as two aligned rows on a notice card, with a tick at
 * the left. show() stores a lead and a setting for each speaker plus a one-line text, and makes
 * the card visible; clear() empties all of it and hides the card. The one-line text is not
 * painted: paint() only tests it for being empty and draws the rows from the stored parts.
 */
#include "widgets/BothSpeakersCard.h"

#include "look/QuarvelSkin.h"
#include "widgets/NoticeCard.h"

namespace
{
// The suggestion line's sizes: the card reads as its summary.
const float textSize = 12.0f;
const float smallestTextSize = 10.0f;
const int textLeft = 30;
const int textRight = 8;
} // namespace

BothSpeakersCard::BothSpeakersCard()
    : juce::Component ("Both speakers")
{
    // Text only: the user clicks through it.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

BothSpeakersCard::~BothSpeakersCard() = default;

void BothSpeakersCard::show (const SKnobSetting& leftSetting, const SKnobSetting& rightSetting)
{
    // The second argument tells the speakers apart: 0 for the left, 1 for the right.
    left = Wording::speakerSummaryOnScreen (leftSetting, 0);
    right = Wording::speakerSummaryOnScreen (rightSetting, 1);
    text = Wording::bothSpeakersOnScreen (leftSetting, rightSetting);
    setVisible (true);
    repaint();
}

void BothSpeakersCard::clear()
{
    text.clear();
    left = {};
    right = {};
    setVisible (false);
}

void BothSpeakersCard::setActionWidth (int width)
{
    if (width == actionWidth)
        return;
    actionWidth = width;
    repaint();
}

void BothSpeakersCard::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    NoticeCard::drawCard (g, getLocalBounds().toFloat().reduced (0.5f));
    NoticeCard::drawMark (g, { 15.0f, (float) getHeight() / 2.0f }, NoticeCard::Mark::tick,
                          QuarvelSkin::artworkColour (QuarvelSkin::artGold));

    // One speaker a line, the two leads as wide as the wider, so that the settings line up.
    const auto area = getLocalBounds().withTrimmedLeft (textLeft).withTrimmedRight (textRight + actionWidth).toFloat();
    const auto leadWidth = [this] (float size)
    {
        const auto font = QuarvelSkin::artworkFont (size);
        return juce::jmax (font.getStringWidthFloat (left.lead), font.getStringWidthFloat (right.lead));
    };
    // The widest lead and the widest setting are added even if they come from different speakers,
    // because both rows share one lead column. Leads of 30 and 36 with settings of 120 and 90 need
    // 36 + 120 = 156.
    const auto widthAt = [this, &leadWidth] (float size)
    {
        const auto bold = QuarvelSkin::artworkFont (size, true);
        return leadWidth (size) + juce::jmax (bold.getStringWidthFloat (left.setting), bold.getStringWidthFloat (right.setting));
    };
    const float size = NoticeCard::fittedTextSize (widthAt, area.getWidth(), textSize, smallestTextSize);
    // Rounded up so that the wider lead, drawn without an ellipsis, keeps its last fraction of a
    // pixel.
    const float lead = std::ceil (leadWidth (size));

    const float lineHeight = size * 1.3f;
    // At size 12 a row is 15.6 high, so the pair takes 31.2, centred in the card's height.
    auto lines = area.withSizeKeepingCentre (area.getWidth(), 2.0f * lineHeight);
    for (const auto* line : { &left, &right })
    {
        auto row = lines.removeFromTop (lineHeight);
        g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artTextSoft));
        g.setFont (QuarvelSkin::artworkFont (size));
        // Taking the lead column off the row leaves the rest for the setting drawn below.
        g.drawText (line->lead, row.removeFromLeft (lead), juce::Justification::centredLeft, false);
        g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
        g.setFont (QuarvelSkin::artworkFont (size, true));
        g.drawText (line->setting, row, juce::Justification::centredLeft, true);
    }
}
