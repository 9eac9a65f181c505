#include "widgets/SuggestionBanner.h"

#include <cmath>

#include "widgets/NoticeCard.h"
#include "look/QuarvelSkin.h"
#include "audio/SpeakerSetting.h"
#include "TamselEqKnobMaps.h"

namespace
{
const juce::String middleDot (juce::CharPointer_UTF8 ("\xc2\xb7"));
const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
const juce::String plusMinus (juce::CharPointer_UTF8 ("\xc2\xb1"));
const juce::String rightArrow (juce::CharPointer_UTF8 ("\xe2\x86\x92"));

// The size of the screen's instructions; a long sentence is set smaller to stay on one line.
const float textSize = 12.5f;
const float smallestTextSize = 10.5f;
const int textLeft = 32;
const int textRight = 10;

juce::String flatness (float db)
{
    return plusMinus + juce::String (db, 1) + " dB";
}

juce::String signedDb (float db)
{
    const juce::String magnitude = juce::String (std::abs (db), 1) + " dB";
    return db < 0.0f ? minusSign + magnitude : magnitude;
}

// The sentence in its parts, so that the plain text and the styled one cannot drift apart.
struct Parts
{
    juce::String lead;     // before the setting
    juce::String setting;  // the knob positions (bold)
    juce::String tail;     // depth in dB and flatness (soft)
};

Parts partsOf (const SSuggestion& s, int speaker)
{
    if (! s.setting.IsCut())
        return { {}, "No cut needed", " (flatness " + flatness (s.flatnessNowDb) + ")" };

    const float depthDb = TamselEqKnobMaps().MapFromGainKnob (s.setting.depthPosition);
    return { "Suggested for " + SuggestionBanner::speakerPhrase (speaker) + ": ",
             SuggestionBanner::settingText (s.setting),
             " (" + signedDb (depthDb) + ") " + emDash + " flatness " + flatness (s.flatnessNowDb) + " " + rightArrow
                 + " " + flatness (s.flatnessPredictedDb) };
}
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
    s.setting.depthPosition = record.gain();
    s.flatnessNowDb = record.flatnessNow();
    s.flatnessPredictedDb = record.flatnessPredicted();
    return s;
}

juce::String SuggestionBanner::settingText (const SKnobSetting& setting)
{
    return juce::String (setting.frequencyHz) + " Hz " + middleDot + " Q " + juce::String (setting.qPosition) + " "
           + middleDot + " depth " + juce::String (setting.depthPosition);
}

juce::String SuggestionBanner::speakerPhrase (int speaker)
{
    switch (speaker)
    {
        case 1:  return "the right speaker";
        case 2:  return "both speakers";
        default: return "the left speaker";
    }
}

juce::String SuggestionBanner::describe (const SSuggestion& suggestion, int speaker)
{
    const Parts p = partsOf (suggestion, speaker);
    return p.lead + p.setting + p.tail;
}

void SuggestionBanner::showSuggestion (const SSuggestion& suggestion, int speaker)
{
    const Parts p = partsOf (suggestion, speaker);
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
