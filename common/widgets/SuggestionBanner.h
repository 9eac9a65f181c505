// The line under the measurement step's graph that tells the user which rear-panel setting the
// last measurement suggests and how much flatter that setting should make the curve, and, when
// the user checks the setting, what to do and what the check found.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include "SettingSuggester.h"
#include "look/Wording.h"
#include "widgets/NoticeCard.h"

class SpeakerSetting;

class SuggestionBanner : public juce::Component
{
public:
    SuggestionBanner();
    ~SuggestionBanner() override;

    /** The sentence for a suggestion; speaker is a QuarvelAudioEngine::Speaker value. */
    static juce::String describe (const SSuggestion& suggestion, int speaker);

    /** The suggestion a measurement's result record carries. */
    static SSuggestion suggestionIn (const SpeakerSetting& record);

    void showSuggestion (const SSuggestion& suggestion, int speaker);
    /** Any sentence in the line's look, beside a tick for good news or an exclamation mark. */
    void showSentence (const Wording::ScreenSentence& sentence, NoticeCard::Mark mark);
    void clear();

    /** Keeps this many pixels at the right end free of text, for a button laid over the card. */
    void setActionWidth (int width);

    /** The sentence shown, empty while nothing is shown. */
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    // The sentence's parts: the knob positions are set in bold, what follows them softer.
    juce::String lead, setting, tail;
    bool softTail = true;
    NoticeCard::Mark mark = NoticeCard::Mark::tick;
    int actionWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SuggestionBanner)
};
