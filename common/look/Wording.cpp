/*
 * Puts settings, suggestions, check results and names into the sentences that the user sees and
 * that go to the log and files. Screen sentences are mostly returned in parts, to be read as lead,
 * setting, tail, and use typographic marks; the log and file versions are plain strings that use a
 * hyphen for minus and "->" for the arrow. Both kinds draw on the same helpers for decimals and
 * speaker names, which keeps their figures alike. The functions share no state, so they can be
 * called in any order. Separately, fromUtf8 repairs outside bytes before they become a
 * juce::String.
 */
#include "look/Wording.h"

#include "TamselEqKnobMaps.h"

#include <cmath>

namespace
{
// A juce::String made straight from a char pointer expects ASCII, so text with other characters
// has to be marked as UTF-8 here. The marks below are written as byte escapes, which makes them
// independent of the source file's encoding.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// One decimal, '.' whatever the locale (JUCE formats numbers itself), and no "-0.0".
juce::String decimal (float value)
{
    const juce::String text (value, 1);
    // A small negative value such as -0.04 rounds to "-0.0"; the sign is dropped because the shown
    // figure is zero.
    return text == "-0.0" ? juce::String ("0.0") : text;
}

// Keeps the ASCII hyphen for negative values, as the log and file lines need; signedDb is the
// counterpart with the typographic minus.
juce::String plainDb (float db)
{
    return decimal (db) + " dB";
}

juce::String capitalised (const juce::String& text)
{
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

// A setting holds its depth as a knob position, so the dB figure beside it is worked out through
// the knob map.
float depthDbOf (const SKnobSetting& setting)
{
    return TamselEqKnobMaps().MapFromGainKnob (setting.depthPosition);
}
} // namespace

juce::String Wording::middleDot()   { return utf8 ("\xc2\xb7"); }
juce::String Wording::minusSign()   { return utf8 ("\xe2\x88\x92"); }
juce::String Wording::plusMinus()   { return utf8 ("\xc2\xb1"); }
juce::String Wording::emDash()      { return utf8 ("\xe2\x80\x94"); }
juce::String Wording::enDash()      { return utf8 ("\xe2\x80\x93"); }
juce::String Wording::rightArrow()  { return utf8 ("\xe2\x86\x92"); }
juce::String Wording::ellipsis()    { return utf8 ("\xe2\x80\xa6"); }

namespace
{
// Length of the well-formed UTF-8 sequence at bytes[0], or 0: no overlong forms, no surrogates,
// nothing above U+10FFFF, no NUL (it would end the string early).
size_t sequenceLength (const unsigned char* b, size_t left)
{
    // Reads b[0] unchecked, so left must be at least 1; both callers loop only while bytes remain.
    const unsigned char c = b[0];
    if (c >= 0x01 && c < 0x80)
        return 1;
    size_t n = 0;
    // Bounds for the second byte alone. Most lead bytes allow 0x80 to 0xBF; the special cases
    // below narrow this to shut out overlong forms, surrogates and values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms and fall through to 0. The order of the tests
    // matters: 0xED also lies within 0xE1 to 0xEF, and only its earlier test caps the second byte
    // at 0x9F.
    if (c >= 0xC2 && c <= 0xDF)      n = 2;
    else if (c == 0xE0)              { n = 3; low = 0xA0; }
    else if (c == 0xED)              { n = 3; high = 0x9F; }
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0)              { n = 4; low = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4)              { n = 4; high = 0x8F; }
    else
        return 0;
    // The length is compared first, so a sequence cut off at the end of the buffer gives 0 before
    // b[1] is read.
    if (left < n || b[1] < low || b[1] > high)
        return 0;
    // From the third byte on, the plain continuation range holds whatever the lead byte was.
    for (size_t i = 2; i < n; ++i)
        if (b[i] < 0x80 || b[i] > 0xBF)
            return 0;
    return n;
}
} // namespace

bool Wording::isWellFormedUtf8 (const char* bytes, size_t size)
{
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // tests.
    const auto* b = reinterpret_cast<const unsigned char*> (bytes);
    for (size_t i = 0; i < size;)
    {
        const size_t n = sequenceLength (b + i, size - i);
        if (n == 0)
            return false;
        i += n;
    }
    // Empty input never enters the loop and counts as well formed.
    return true;
}

juce::String Wording::fromUtf8 (const char* bytes, size_t size)
{
    if (isWellFormedUtf8 (bytes, size))
        return juce::String::fromUTF8 (bytes, (int) size);
    std::string clean;
    // Each replaced byte grows to three, so the 16 spare bytes cover eight replacements before the
    // string has to grow by itself.
    clean.reserve (size + 16);
    const auto* b = reinterpret_cast<const unsigned char*> (bytes);
    for (size_t i = 0; i < size;)
    {
        const size_t n = sequenceLength (b + i, size - i);
        if (n == 0)
        {
            clean += "\xef\xbf\xbd";  // U+FFFD
            // Moves on by one byte, not by the length the lead byte promised, so good text right
            // after a broken sequence survives. The bytes E2 80 41 become two replacement marks
            // and "A".
            ++i;
            continue;
        }
        clean.append (bytes + i, n);
        i += n;
    }
    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}

juce::String Wording::quoted (const juce::String& name)
{
    return utf8 ("\xe2\x80\x9c") + name + utf8 ("\xe2\x80\x9d");
}

juce::String Wording::couldNotOpen (const juce::String& fileName, const juce::String& why)
{
    // Adds the final full stop itself, so the reason is passed without one.
    return "Could not open " + quoted (fileName) + ": " + why + ".";
}

juce::String Wording::speakerWord (int speaker)
{
    // Any value other than 1 and 2 reads as "left", not just 0.
    switch (speaker)
    {
        case 1:  return "right";
        case 2:  return "both";
        default: return "left";
    }
}

juce::String Wording::speakerPhrase (int speaker)
{
    // "both" takes a plural noun and no article, so it cannot share the pattern of the single
    // speakers.
    return speaker == 2 ? juce::String ("both speakers") : "the " + speakerWord (speaker) + " speaker";
}

juce::String Wording::signedDb (float db)
{
    const juce::String magnitude = decimal (std::abs (db)) + " dB";
    // The sign is taken from the rounded text, not from db, so that -0.04 gives "0.0 dB" without a
    // minus, while -10.46 gives "−10.5 dB".
    return decimal (db).startsWithChar ('-') ? minusSign() + magnitude : magnitude;
}

juce::String Wording::areaReadout (float areaDb, float lowestDb, float highestDb, int hz)
{
    // The unit is cut from the lower bound so that it stands once, after the range: -4 and 2.5
    // give "−4.0 to 2.5 dB".
    return "Area " + signedDb (areaDb) + " at " + juce::String (hz) + " Hz " + middleDot() + " positions "
           + signedDb (lowestDb).upToFirstOccurrenceOf (" dB", false, false) + " to " + signedDb (highestDb);
}

juce::String Wording::listeningPositionLine (int position, int maxPositions)
{
    return "Position " + juce::String (position) + " of up to " + juce::String (maxPositions) + " " + middleDot()
           + " move the microphone 20" + enDash() + "40 cm (ear height) between positions";
}

juce::String Wording::settingOnScreen (const SKnobSetting& setting)
{
    return juce::String (setting.frequencyHz) + " Hz " + middleDot() + " Q " + juce::String (setting.qPosition) + " "
           + middleDot() + " depth " + juce::String (setting.depthPosition);
}

juce::String Wording::settingInFile (const SKnobSetting& setting)
{
    return juce::String (setting.frequencyHz) + " Hz, Q " + juce::String (setting.qPosition) + ", depth "
           + juce::String (setting.depthPosition);
}

juce::String Wording::settingInLog (const SKnobSetting& setting)
{
    return "frequency " + juce::String (setting.frequencyHz) + " Hz, Q position " + juce::String (setting.qPosition)
           + ", depth position " + juce::String (setting.depthPosition);
}

Wording::ScreenSentence Wording::suggestionOnScreen (const SSuggestion& s, int speaker)
{
    const auto flatness = [] (float db) { return plusMinus() + decimal (db) + " dB"; };
    // Worked out for a listening area, the flatnesses are the positions' mean: say so, and how
    // the least flat position fares.
    const juce::String over = s.positions > 1 ? " over " + juce::String (s.positions) + " positions" : juce::String();
    // Without a cut there are no knobs to name and no improvement to predict, so the lead stays
    // empty and only the present flatness is given.
    if (! s.setting.IsCut())
        return { {}, "No cut needed", " (flatness " + flatness (s.flatnessNowDb) + over + ")" };
    // With flatnesses of 5 and 3.2 over 3 positions, the worst at 4.1, the tail ends "flatness
    // ±5.0 dB → ±3.2 dB over 3 positions, worst position ±4.1 dB". For a single position it stops
    // after the second flatness.
    return { "Suggested for " + speakerPhrase (speaker) + ": ",
             settingOnScreen (s.setting),
             " (" + signedDb (depthDbOf (s.setting)) + ") " + emDash() + " flatness " + flatness (s.flatnessNowDb) + " "
                 + rightArrow() + " " + flatness (s.flatnessPredictedDb) + over
                 + (s.positions > 1 ? ", worst position " + flatness (s.worstPositionPredictedDb) : juce::String()) };
}

juce::String Wording::suggestionInFile (const SSuggestion& s)
{
    if (! s.setting.IsCut())
        return "no cut needed (flatness " + plainDb (s.flatnessNowDb) + ")";
    // Unlike the screen sentence, this leaves out the number of positions and the worst one.
    return settingInFile (s.setting) + " (" + plainDb (depthDbOf (s.setting)) + "); flatness " + plainDb (s.flatnessNowDb)
           + " -> " + plainDb (s.flatnessPredictedDb);
}

juce::String Wording::suggestionInLog (const SSuggestion& s, int speaker)
{
    const juce::String line = "Suggested setting for the " + speakerWord (speaker) + " speaker: ";
    if (! s.setting.IsCut())
        return line + "no cut (flatness " + plainDb (s.flatnessNowDb) + ")";
    return line + settingInLog (s.setting) + " (flatness " + plainDb (s.flatnessNowDb) + " -> "
           + plainDb (s.flatnessPredictedDb) + ")";
}

juce::String Wording::keptSuggestionInLog (const SSuggestion& s, int speaker)
{
    // Names s.bestScoring, whereas suggestionInLog names s.setting: this line tells which setting
    // scored best although the earlier suggestion was kept.
    return "The " + speakerWord (speaker) + " speaker's earlier suggestion stands: this measurement cannot tell it apart from "
           + "the best scoring " + settingInLog (s.bestScoring) + ".";
}

juce::String Wording::areaInLog (const CListeningArea& area, int speaker)
{
    // The frequency is rounded to whole hertz for the line, so 56.4 reads "56 Hz".
    return "Listening area for the " + speakerWord (speaker) + " speaker: " + juce::String (area.Positions()) + " positions, spread "
           + plainDb (static_cast<float> (area.LargestSpreadDb())) + " at " + juce::String (juce::roundToInt (area.LargestSpreadHz()))
           + " Hz";
}

juce::String Wording::suggestionGaveWayInLog (const SSuggestion& s, int speaker)
{
    return "The " + speakerWord (speaker) + " speaker's earlier suggestion gives way: "
           + juce::String (s.measurementsJudged) + " measurements of the same room together tell it apart from the best.";
}

juce::String Wording::checkSettingTooltip()
{
    return "Set the suggested knobs on the speaker, measure it again and see whether the setting works...";
}

Wording::ScreenSentence Wording::checkInstructionOnScreen (const SKnobSetting& setting, int speaker, int positions)
{
    const bool both = speaker == 2;
    const juce::String where = positions > 1 ? " at the same " + juce::String (positions) + " positions" : juce::String();
    // The possessive and the pronoun follow the speaker count: "the left speaker's rear panel ...
    // measure it again" against "both speakers' rear panels ... measure them again". With 3
    // positions, " at the same 3 positions" comes before the full stop.
    ScreenSentence s { "Set the knobs on " + speakerPhrase (speaker) + (both ? "' rear panels to " : "'s rear panel to "),
                       settingOnScreen (setting),
                       (both ? ", then measure them again" : ", then measure it again") + where + "." };
    // The braces fill only the three strings and leave softTail at its default of true; this tail
    // is an instruction, so it must not be set softer.
    s.softTail = false;
    return s;
}

Wording::ScreenSentence Wording::checkNextPositionOnScreen (int measured, int positions)
{
    ScreenSentence s { "Checking the setting: ", "position " + juce::String (measured) + " of " + juce::String (positions),
                       " measured. Move the microphone to the next position and press Add position." };
    s.softTail = false;
    return s;
}

juce::String Wording::knobsThatDiffer (const SSettingCheck& check)
{
    // The order of these tests is the order in which the knobs are named, and at most three names
    // can be added, which is why the default case below can rely on knobs[2].
    juce::StringArray knobs;
    if (check.FrequencyDiffers())
        knobs.add ("frequency");
    if (check.QDiffers())
        knobs.add ("Q");
    if (check.DepthDiffers())
        knobs.add ("depth");
    switch (knobs.size())
    {
        // With no differing knob the caller's sentence still needs an object after "check", so it
        // gets the general word.
        case 0:  return "the knobs";
        case 1:  return "the " + knobs[0] + " knob";
        case 2:  return "the " + knobs[0] + " and " + knobs[1] + " knobs";
        default: return "the " + knobs[0] + ", " + knobs[1] + " and " + knobs[2] + " knobs";
    }
}

Wording::ScreenSentence Wording::settingCheckOnScreen (const SSettingCheck& check)
{
    const auto flatness = [] (float db) { return plusMinus() + decimal (db) + " dB"; };
    ScreenSentence s;
    // The tails below carry advice or complete the finding, so they are set as strongly as the
    // lead.
    s.softTail = false;
    switch (check.outcome)
    {
        case SSettingCheck::EOutcome::eWorks:
            s.lead = "The setting works: ";
            s.setting = "flatness " + flatness (check.flatnessBeforeDb) + " " + rightArrow() + " " + flatness (check.flatnessAfterDb);
            s.tail = " (predicted " + flatness (check.flatnessPredictedDb) + ").";
            break;
        case SSettingCheck::EOutcome::eDiffers:
        {
            // Worked out from the figures as shown, so that the sentence adds up.
            const auto shown = [] (float db) { return std::round (db * 10.0f) / 10.0f; };
            // For 3.26 measured and 2.94 predicted the screen shows 3.3 and 2.9, so the sentence
            // says 0.4 dB off; the unrounded difference of 0.32 would have read 0.3.
            const float off = std::abs (shown (check.flatnessAfterDb) - shown (check.flatnessPredictedDb));
            s.lead = "The setting is in, but the flatness came out ";
            s.setting = flatness (check.flatnessAfterDb);
            s.tail = ", " + plainDb (off) + " off the predicted " + flatness (check.flatnessPredictedDb)
                     + ": the microphone may have moved or the room changed. Measure again from the same spot.";
            break;
        }
        case SSettingCheck::EOutcome::eOtherSetting:
            s.lead = "The change looks like ";
            // The bold part is the setting the measurement resembles, not the one asked for; the
            // suggestion follows in the tail with the knobs to look at.
            s.setting = settingOnScreen (check.looksLike);
            s.tail = ", not the suggested " + settingOnScreen (check.suggested) + ": check " + knobsThatDiffer (check) + ".";
            break;
        case SSettingCheck::EOutcome::eNoChange:
            // The lead stays empty here, so the finding itself takes the bold part and the tail
            // asks the question.
            s.setting = "Nothing changed since the last measurement:";
            s.tail = " are the knobs on this speaker's rear panel, and is the filter switched on?";
            break;
    }
    return s;
}

juce::String Wording::settingCheckInLog (const SSettingCheck& check, int speaker)
{
    const juce::String line = "Setting check for " + speakerPhrase (speaker) + ": ";
    if (check.outcome == SSettingCheck::EOutcome::eNoChange)
        return line + "no change";
    // Every outcome except eNoChange gets this one form, which does not name the outcome: it shows
    // in the two settings and in the measured and predicted flatness.
    return line + "looks like " + settingInLog (check.looksLike) + " (suggested " + settingInLog (check.suggested)
           + "); flatness " + plainDb (check.flatnessBeforeDb) + " -> " + plainDb (check.flatnessAfterDb) + ", predicted "
           + plainDb (check.flatnessPredictedDb);
}

Wording::ScreenSentence Wording::speakerSummaryOnScreen (const SKnobSetting& setting, int speaker)
{
    // The tail is empty, so whole() ends with the setting and bothSpeakersOnScreen can join two of
    // these without stray punctuation.
    ScreenSentence s { capitalised (speakerWord (speaker)) + ": ",
                       setting.IsCut() ? settingOnScreen (setting) : juce::String ("no cut"), {} };
    s.softTail = false;
    return s;
}

juce::String Wording::bothSpeakersOnScreen (const SKnobSetting& left, const SKnobSetting& right)
{
    // The fixed 0 and 1 are the left and right speaker numbers, so the order of the arguments
    // decides which setting gets which name.
    return speakerSummaryOnScreen (left, 0).whole() + " " + middleDot() + " " + speakerSummaryOnScreen (right, 1).whole();
}

juce::String Wording::saveSummaryButtonText()   { return "Save summary" + ellipsis(); }
juce::String Wording::saveSummaryTooltip()      { return "Save both speakers' curves and settings on one page to print or keep..."; }
juce::String Wording::addPositionButtonText()   { return "Add position"; }
juce::String Wording::addPositionTooltip()      { return "Move the microphone, then measure the same speaker again: the answer is worked out for all positions together..."; }
juce::String Wording::startOverButtonText()     { return "Start over"; }
juce::String Wording::startOverTooltip()        { return "Forget this speaker's positions and measure it afresh..."; }
juce::String Wording::saveSummaryChooserTitle() { return "Save a summary of both speakers"; }

juce::String Wording::summarySaved (const juce::String& fileName)
{
    return "Saved the summary of both speakers as " + quoted (fileName) + ".";
}

juce::String Wording::summaryNotReady()
{
    return "Measure the left and the right speaker first: the summary shows both.";
}

juce::String Wording::summaryTitle()            { return "Both speakers at a glance"; }

juce::String Wording::summaryMeasuredAt (const juce::Time& when)
{
    // Uses numeric fields only, year first and with a 24-hour clock, so no month names or AM/PM
    // marks from the locale come in.
    return "Measured " + when.formatted ("%Y-%m-%d %H:%M");
}

juce::String Wording::speakerHeading (int speaker)
{
    const auto phrase = speakerPhrase (speaker);
    // Drops the four characters of "the " before capitalising: "the left speaker" becomes "Left
    // speaker", while "both speakers" has no article and becomes "Both speakers".
    return capitalised (phrase.startsWith ("the ") ? phrase.substring (4) : phrase);
}

juce::String Wording::responseCaption()
{
    return "Room response relative to the 40 " + utf8 ("\xe2\x80\x93") + " 280 Hz average";
}

juce::String Wording::summaryDevices (const juce::String& devices)
{
    return "Devices: " + devices;
}

juce::String Wording::summaryMicrophone (const juce::String& calibrationName)
{
    // An empty name means that no calibration is in use, and the page says so instead of ending
    // after the colon.
    return "Microphone calibration: " + (calibrationName.isNotEmpty() ? calibrationName : juce::String ("none (taken as flat)"));
}
