// Outside bytes become text without reading past a malformed sequence, and the words the
// screen, the file and the log share come out as each place expects.
#include <gtest/gtest.h>

#include <string>

#include "look/Wording.h"

namespace
{
const juce::String replacement (juce::CharPointer_UTF8 ("\xef\xbf\xbd"));
}

TEST(Wording, OutsideBytesKeepWellFormedTextAndReplaceTheRest)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };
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
        EXPECT_EQ (Wording::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.expected.toStdString() == c.bytes);
    }
}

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
    EXPECT_EQ (Wording::suggestionOnScreen (s, 2).whole(),
               juce::String (juce::CharPointer_UTF8 ("Suggested for both speakers: 56 Hz \xc2\xb7 Q 6 \xc2\xb7 depth 4 "
                                                     "(\xe2\x88\x92" "10.5 dB) \xe2\x80\x94 flatness \xc2\xb1"
                                                     "3.1 dB \xe2\x86\x92 \xc2\xb1" "1.0 dB")));

    const SSuggestion none { {}, 0.04f, 0.04f };
    EXPECT_EQ (Wording::suggestionInLog (none, 1), "Suggested setting for the right speaker: no cut (flatness 0.0 dB)");
    EXPECT_EQ (Wording::suggestionInFile (none), "no cut needed (flatness 0.0 dB)");
}
