// Outside bytes become text without reading past a malformed sequence, and the words the
// screen, the file and the log share come out as each place expects.
#include <gtest/gtest.h>

#include <string>

#include "look/Wording.h"

namespace
{
// U+FFFD as its three UTF-8 bytes. The CharPointer_UTF8 wrapper matters: juce::String expects
// plain ASCII when it is given a bare const char*.
const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
}

// The expected texts fix how much is replaced: one U+FFFD for each offending byte, not one for a
// whole bad sequence. The cut-short "\xe2\x80" therefore gives two, the three-byte surrogate three
// and the four-byte value beyond the range four.
TEST(Wording, OutsideBytesKeepWellFormedTextAndReplaceTheRest)
{
    struct Case
    {
        const char* what;
        // A std::string carries its own length, so the row with a NUL inside reaches the code
        // under test whole.
        std::string bytes;
        juce::String expected;
    };
    // Two rows depend on how the literals are spelled. "a\xff" "b" is split because a hex escape
    // takes every hex digit after it, and b is one. The NUL row passes the length 3, since the
    // string would otherwise end after the a.
    const Case cases[] = {
        { "plain ASCII", "Scarlett 2i2", "Scarlett 2i2" },
        { "well-formed UTF-8", "Interface M\xc3\xbcller", juce::String (juce::CharPointer_UTF8 ("Interface M\xc3\xbcller")) },
        { "a byte that starts nothing", "a\xff" "b", "a" + replacement + "b" },
        { "a sequence cut short at the end", "ab\xe2\x80", "ab" + replacement + replacement },
        { "an overlong slash", "\xc0\xaf", replacement + replacement },
        { "a surrogate", "\xed\xa0\x80", replacement + replacement + replacement },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
        { "a NUL inside", std::string ("a\0b", 3), "a" + replacement + "b" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (Wording::fromUtf8 (c.bytes), c.expected);
        // One table serves both functions: the expected text equals the input bytes exactly when
        // nothing was replaced. By this rule a NUL counts as not well formed, because its row
        // expects a replacement.
        EXPECT_EQ (Wording::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.expected.toStdString() == c.bytes);
    }
}

// The same values go through all three wordings. Flatness is rounded to one decimal, so 3.14 reads
// 3.1 and 0.96 reads 1.0. The log names the knob positions and the speaker, while the file and the
// screen also turn depth 4 into its -10.5 dB.
TEST(Wording, OneSuggestionInItsThreePlaces)
{
    SSuggestion s;
    s.setting = { 56, 6, 4 };
    s.flatnessNowDb = 3.14f;
    s.flatnessPredictedDb = 0.96f;
    EXPECT_EQ (Wording::suggestionInLog (s, 0),
               "Suggested setting for the left speaker: frequency 56 Hz, Q position 6, depth position 4 "
               "(flatness 3.1 dB -> 1.0 dB)");
    EXPECT_EQ (Wording::suggestionInFile (s), "56 Hz, Q 6, depth 4 (-10.5 dB); flatness 3.1 dB -> 1.0 dB");
    // The screen has typographic signs where the log and the file keep to ASCII "-" and "->". The
    // literals break before 10.5, 3.1 and 1.0 because those digits would otherwise be taken into
    // the hex escape in front of them.
    EXPECT_EQ (Wording::suggestionOnScreen (s, 2).whole(),
               juce::String (juce::CharPointer_UTF8 ("Suggested for both speakers: 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4 "
                                                     "(\xe2\x88\x92" "10.5 dB) \xe2\x80\x94 flatness \xc2\xb1"
                                                     "3.1 dB \xe2\x86\x92 \xc2\xb1" "1.0 dB")));

    // An empty setting stands for no cut. Both flatness values are 0.04, which rounds to 0.0, and
    // the text gives one figure instead of a change from one to the other.
    const SSuggestion none { {}, 0.04f, 0.04f, {} };
    EXPECT_EQ (Wording::suggestionInLog (none, 1), "Suggested setting for the right speaker: no cut (flatness 0.0 dB)");
    EXPECT_EQ (Wording::suggestionInFile (none), "no cut needed (flatness 0.0 dB)");
}

TEST(Wording, SettingCheckOnScreenAndInTheLog)
{
    using Outcome = SSettingCheck::EOutcome;
    // Marks the literals as UTF-8, as the expected screen texts hold middle dots, arrows and
    // plus-minus signs.
    const auto u = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };
    // The rows are built around this setting: the knobs a message names are those whose value in
    // looksLike differs from it. With 63, 5, 4 against 56, 6, 4 these are frequency and Q.
    const SKnobSetting suggested { 56, 6, 4 };
    struct Case
    {
        const char* what;
        Outcome outcome;
        SKnobSetting looksLike;
        float before, after, predicted;
        // Goes to the log wording alone: 0 is left, 1 right and 2 both. The screen text is made
        // without it.
        int speaker;
        const char* screen;
        // Null where a row tests the screen text only; the loop then skips the log comparison.
        const char* log;
    };
    // In the "differs" row the unrounded gap is 1.18, which would show as 1.2, so the expected 1.1
    // holds only if the rounded figures are subtracted. The knob rows cover one, two and three
    // names, and with them the commas, the "and" and the plural. "No change" expects no flatness
    // in either text.
    const Case cases[] = {
        { "works", Outcome::eWorks, suggested, 3.14f, 0.41f, 0.26f, 0,
          "The setting works: flatness \xc2\xb1" "3.1 dB \xe2\x86\x92 \xc2\xb1" "0.4 dB (predicted \xc2\xb1" "0.3 dB).",
          "Setting check for the left speaker: looks like frequency 56 Hz, Q position 6, depth position 4 (suggested "
          "frequency 56 Hz, Q position 6, depth position 4); flatness 3.1 dB -> 0.4 dB, predicted 0.3 dB" },
        // 1.44 and 0.26 show as 1.4 and 0.3: the sentence says 1.1 off, as a reader would work out.
        { "differs", Outcome::eDiffers, suggested, 2.1f, 1.44f, 0.26f, 1,
          "The setting is in, but the flatness came out \xc2\xb1" "1.4 dB, 1.1 dB off the predicted \xc2\xb1" "0.3 dB: "
          "the microphone may have moved or the room changed. Measure again from the same spot.",
          "Setting check for the right speaker: looks like frequency 56 Hz, Q position 6, depth position 4 (suggested "
          "frequency 56 Hz, Q position 6, depth position 4); flatness 2.1 dB -> 1.4 dB, predicted 0.3 dB" },
        { "frequency knob", Outcome::eOtherSetting, { 63, 6, 4 }, 2.1f, 1.2f, 0.3f, 0,
          "The change looks like 63 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4, not the suggested 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4: "
          "check the frequency knob.",
          "Setting check for the left speaker: looks like frequency 63 Hz, Q position 6, depth position 4 (suggested "
          "frequency 56 Hz, Q position 6, depth position 4); flatness 2.1 dB -> 1.2 dB, predicted 0.3 dB" },
        { "frequency and Q knobs", Outcome::eOtherSetting, { 63, 5, 4 }, 2.1f, 1.2f, 0.3f, 2,
          "The change looks like 63 Hz \xc2\xb7 Q 5 \xc2\xb7 depth 4, not the suggested 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4: "
          "check the frequency and Q knobs.",
          "Setting check for both speakers: looks like frequency 63 Hz, Q position 5, depth position 4 (suggested "
          "frequency 56 Hz, Q position 6, depth position 4); flatness 2.1 dB -> 1.2 dB, predicted 0.3 dB" },
        { "depth knob", Outcome::eOtherSetting, { 56, 6, 2 }, 2.1f, 1.2f, 0.3f, 0,
          "The change looks like 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 2, not the suggested 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4: "
          "check the depth knob.", nullptr },
        { "Q and depth knobs", Outcome::eOtherSetting, { 56, 3, 2 }, 2.1f, 1.2f, 0.3f, 0,
          "The change looks like 56 Hz \xc2\xb7 Q 3 \xc2\xb7 depth 2, not the suggested 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4: "
          "check the Q and depth knobs.", nullptr },
        { "every knob", Outcome::eOtherSetting, { 100, 1, 1 }, 2.1f, 1.9f, 0.3f, 0,
          "The change looks like 100 Hz \xc2\xb7 Q 1 \xc2\xb7 depth 1, not the suggested 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4: "
          "check the frequency, Q and depth knobs.", nullptr },
        { "no change", Outcome::eNoChange, {}, 2.1f, 2.05f, 0.3f, 1,
          "Nothing changed since the last measurement: are the knobs on this speaker's rear panel, and is the filter "
          "switched on?",
          "Setting check for the right speaker: no change" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SSettingCheck check;
        // The outcome is set by hand, so these rows test the wording of a result and not how it is
        // reached.
        check.outcome = c.outcome;
        check.suggested = suggested;
        check.looksLike = c.looksLike;
        check.flatnessBeforeDb = c.before;
        check.flatnessAfterDb = c.after;
        check.flatnessPredictedDb = c.predicted;
        check.marginDb = 0.2f;
        const auto screen = Wording::settingCheckOnScreen (check);
        EXPECT_EQ (screen.whole(), u (c.screen));
        EXPECT_FALSE (screen.softTail) << "the advice is read, not skimmed";
        EXPECT_TRUE (screen.setting.isNotEmpty()) << "a part is set in bold";
        if (c.log != nullptr)
        {
            EXPECT_EQ (Wording::settingCheckInLog (check, c.speaker), c.log);
        }
    }
}

// Speaker 2 has to change more than the name: the possessive, "panels" and "them" all become
// plural.
TEST(Wording, WhatToDoForACheck)
{
    const auto u = [] (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); };
    const SKnobSetting s { 56, 6, 4 };
    EXPECT_EQ (Wording::checkInstructionOnScreen (s, 0).whole(),
               u ("Set the knobs on the left speaker's rear panel to 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4, then measure it again."));
    EXPECT_EQ (Wording::checkInstructionOnScreen (s, 1).whole(),
               u ("Set the knobs on the right speaker's rear panel to 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4, then measure it again."));
    EXPECT_EQ (Wording::checkInstructionOnScreen (s, 2).whole(),
               u ("Set the knobs on both speakers' rear panels to 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4, then measure them again."));
    // The setting is also available apart from the sentence, without the words around it, for the
    // part shown in bold.
    EXPECT_EQ (Wording::checkInstructionOnScreen (s, 0).setting, u ("56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4"));
    // A listening area is checked at as many positions as it had.
    EXPECT_EQ (Wording::checkInstructionOnScreen (s, 0, 3).whole(),
               u ("Set the knobs on the left speaker's rear panel to 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4, then measure it again at "
                  "the same 3 positions."));
    // The first number counts positions already measured, not the one to go to next.
    EXPECT_EQ (Wording::checkNextPositionOnScreen (1, 3).whole(),
               "Checking the setting: position 1 of 3 measured. Move the microphone to the next position and press Add position.");
}
