#include "widgets/SuggestionBanner.h"

#include "widgets/NoticeCard.h"
#include "look/QuarvelSkin.h"
#include "audio/SpeakerSetting.h"
#include "look/Wording.h"

namespace
{
// The size of the screen's instructions; a long sentence is set smaller to stay on one line.
const float textSize = 12.5f;
const float smallestTextSize = 10.5f;
// Two lines of this size still fit the card's height.
const float smallestTwoLineSize = 9.5f;
const int textLeft = 32;
const int textRight = 10;
} // namespace

SuggestionBanner::SuggestionBanner()
    : juce::Component ("Suggestion")
{
    // Text only: the user clicks through it.
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

SuggestionBanner::~SuggestionBanner() = default;

SSuggestion SuggestionBanner::suggestionIn (const SpeakerSetting& record)
{
    SSuggestion s;
    s.setting.frequencyHz = record.frequency();
    s.setting.qPosition = record.q();
    s.setting.depthPosition = record.depthPosition();
    s.flatnessNowDb = record.flatnessNow();
    s.flatnessPredictedDb = record.flatnessPredicted();
    s.positions = record.positions();
    s.worstPositionNowDb = record.worstPositionNow();
    s.worstPositionPredictedDb = record.worstPositionPredicted();
    return s;
}

juce::String SuggestionBanner::describe (const SSuggestion& suggestion, int speaker)
{
    return Wording::suggestionOnScreen (suggestion, speaker).whole();
}

void SuggestionBanner::showSuggestion (const SSuggestion& suggestion, int speaker)
{
    showSentence (Wording::suggestionOnScreen (suggestion, speaker), NoticeCard::Mark::tick);
}

void SuggestionBanner::showSentence (const Wording::ScreenSentence& sentence, NoticeCard::Mark newMark)
{
    lead = sentence.lead;
    setting = sentence.setting;
    tail = sentence.tail;
    softTail = sentence.softTail;
    mark = newMark;
    text = sentence.whole();
    setVisible (true);
    repaint();
}

void SuggestionBanner::setActionWidth (int width)
{
    if (width == actionWidth)
        return;
    actionWidth = width;
    repaint();
}

void SuggestionBanner::clear()
{
    text.clear();
    lead.clear();
    setting.clear();
    tail.clear();
    setVisible (false);
}

void SuggestionBanner::paint (juce::Graphics& g)
{
    if (text.isEmpty())
        return;

    // A tinted card with a gold frame, like the frames of the artwork, and a gold mark on its left.
    NoticeCard::drawCard (g, getLocalBounds().toFloat().reduced (0.5f));
    NoticeCard::drawMark (g, { 16.0f, (float) getHeight() / 2.0f }, mark, QuarvelSkin::artworkColour (QuarvelSkin::artGold));

    const auto textArea = getLocalBounds().withTrimmedLeft (textLeft).withTrimmedRight (textRight + actionWidth).toFloat();
    const auto widthAt = [this] (float sz)
    {
        return QuarvelSkin::artworkFont (sz).getStringWidthFloat (lead + tail)
               + QuarvelSkin::artworkFont (sz, true).getStringWidthFloat (setting);
    };
    float size = NoticeCard::fittedTextSize (widthAt, textArea.getWidth(), textSize, smallestTextSize);
    // Too long for one line: two, at the largest size where two lines hold it with room for
    // the wrap, which breaks between words.
    if (widthAt (size) > textArea.getWidth())
        size = NoticeCard::fittedTextSize (widthAt, textArea.getWidth() * 1.8f, textSize, smallestTwoLineSize);

    juce::AttributedString styled;
    styled.setJustification (juce::Justification::centredLeft);
    styled.setWordWrap (juce::AttributedString::byWord);
    styled.append (lead, QuarvelSkin::artworkFont (size), QuarvelSkin::artworkColour (QuarvelSkin::artText));
    styled.append (setting, QuarvelSkin::artworkFont (size, true), QuarvelSkin::artworkColour (QuarvelSkin::artText));
    styled.append (tail, QuarvelSkin::artworkFont (size),
                   QuarvelSkin::artworkColour (softTail ? QuarvelSkin::artTextSoft : QuarvelSkin::artText));
    styled.draw (g, textArea);
}
