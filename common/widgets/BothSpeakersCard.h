// The card on the measurement step that shows both speakers' suggested settings at once, one
// speaker a line, once each has an answer: "Left: 56 Hz · Q 6 · depth 4 · Right: no cut".
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include "SettingSuggester.h"
#include "look/Wording.h"

class BothSpeakersCard : public juce::Component
{
public:
    BothSpeakersCard();
    ~BothSpeakersCard() override;

    void show (const SKnobSetting& left, const SKnobSetting& right);
    void clear();

    /** The card's text on one line, empty while nothing is shown. */
    const juce::String& getText() const noexcept { return text; }

    /** Keeps this many pixels at the right end free of text, for a button laid over the card. */
    void setActionWidth (int width);

    void paint (juce::Graphics& g) override;

private:
    juce::String text;
    Wording::ScreenSentence left, right;
    int actionWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BothSpeakersCard)
};
