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
    return s;
}

juce::String SuggestionBanner::describe (const SSuggestion& suggestion, int speaker)
{
    return Wording::suggestionOnScreen (suggestion, speaker).whole();
}

void SuggestionBanner::showSuggestion (const SSuggestion& suggestion, int speaker)
{
    const auto p = Wording::suggestionOnScreen (suggestion, speaker);
    lead = p.lead;
    setting = p.setting;
    tail = p.tail;
    text = lead + setting + tail;
    setVisible (true);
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
    NoticeCard::drawMark (g, { 16.0f, (float) getHeight() / 2.0f }, NoticeCard::Mark::tick,
                          QuarvelSkin::artworkColour (QuarvelSkin::artGold));

    const auto textArea = getLocalBounds().withTrimmedLeft (textLeft).withTrimmedRight (textRight).toFloat();
    const float size = NoticeCard::fittedTextSize (
        [this] (float sz)
        {
            return QuarvelSkin::artworkFont (sz).getStringWidthFloat (lead + tail)
                   + QuarvelSkin::artworkFont (sz, true).getStringWidthFloat (setting);
        },
        textArea.getWidth(), textSize, smallestTextSize);

    juce::AttributedString styled;
    styled.setJustification (juce::Justification::centredLeft);
    styled.setWordWrap (juce::AttributedString::byWord);
    styled.append (lead, QuarvelSkin::artworkFont (size), QuarvelSkin::artworkColour (QuarvelSkin::artText));
    styled.append (setting, QuarvelSkin::artworkFont (size, true), QuarvelSkin::artworkColour (QuarvelSkin::artText));
    styled.append (tail, QuarvelSkin::artworkFont (size), QuarvelSkin::artworkColour (QuarvelSkin::artTextSoft));
    styled.draw (g, textArea);
}
