// How the program words what it tells the user and writes to its log and files: the typographic
// marks, the speakers' names, a knob setting, the suggestion sentence and what a check of the
// knobs found, each worded here once so that the screen, the log and the saved file cannot drift
// apart.
#pragma once

#include <juce_core/juce_core.h>

#include <string>

#include "ListeningArea.h"
#include "SettingCheck.h"
#include "SettingSuggester.h"

class Wording
{
public:
    // Marks of the screen's text; the log and the files keep to ASCII.
    static juce::String middleDot();    // "·", between the parts of a line
    static juce::String minusSign();    // "−", the typographic minus
    static juce::String plusMinus();    // "±"
    static juce::String emDash();       // "—"
    static juce::String enDash();       // "–", in a range
    static juce::String rightArrow();   // "→"
    static juce::String ellipsis();     // "…"

    /** Text from outside the program (a file, a device's name, another process): well-formed
        UTF-8 as it is, every byte that is not part of a well-formed sequence as U+FFFD. JUCE's
        strings read past the end of a malformed sequence, so outside bytes go through here. */
    static juce::String fromUtf8 (const char* bytes, size_t size);
    static juce::String fromUtf8 (const std::string& bytes) { return fromUtf8 (bytes.data(), bytes.size()); }
    static bool isWellFormedUtf8 (const char* bytes, size_t size);

    /** A name in curly quotes: “name”. */
    static juce::String quoted (const juce::String& name);

    /** A file that was not read, and why: "Could not open “name”: why." */
    static juce::String couldNotOpen (const juce::String& fileName, const juce::String& why);

    /** Speakers are QuarvelAudioEngine::Speaker values: 0 left, 1 right, 2 both. */
    static juce::String speakerWord (int speaker);      // "left", "right", "both"
    static juce::String speakerPhrase (int speaker);    // "the left speaker", "both speakers"

    /** A level in dB with one decimal and the typographic minus: "−10.5 dB". */
    static juce::String signedDb (float db);

    /** A knob setting: on screen "80 Hz · Q 6 · depth 4", in a file "80 Hz, Q 6, depth 4", in the
        log "frequency 80 Hz, Q position 6, depth position 4". */
    static juce::String settingOnScreen (const SKnobSetting& setting);
    static juce::String settingInFile (const SKnobSetting& setting);
    static juce::String settingInLog (const SKnobSetting& setting);

    /** A sentence on screen, in parts: the part that matters most (the knob positions of a
        suggestion) is set in bold. */
    struct ScreenSentence
    {
        juce::String lead;     // before the setting
        juce::String setting;  // the knob positions
        juce::String tail;     // depth in dB and flatness
        bool softTail = true;  // the tail is detail, set softer; advice is not
        juce::String whole() const { return lead + setting + tail; }
    };
    static ScreenSentence suggestionOnScreen (const SSuggestion& suggestion, int speaker);

    /** The suggestion in a saved file's comment, plain ASCII with '.' decimals. */
    static juce::String suggestionInFile (const SSuggestion& suggestion);

    /** The suggestion's log line, which tests and support read. */
    static juce::String suggestionInLog (const SSuggestion& suggestion, int speaker);
    /** Follows suggestionInLog when the speaker's earlier suggestion stood. */
    static juce::String keptSuggestionInLog (const SSuggestion& suggestion, int speaker);
    static juce::String suggestionGaveWayInLog (const SSuggestion& suggestion, int speaker);
    /** Precedes suggestionInLog when the measurement was the next position of a listening area:
        "Listening area for the left speaker: 5 positions, spread 3.2 dB at 56 Hz". */
    static juce::String areaInLog (const CListeningArea& area, int speaker);

    /** The graph's read-out while a listening area's band is shown: the area's level and the
        positions' spread at the cursor's frequency, "Area −1.5 dB at 86 Hz · positions −4.0 to
        2.5 dB". */
    static juce::String areaReadout (float areaDb, float lowestDb, float highestDb, int hz);

    /** The line beside the listening area's picture: "Position 3 of up to 9 · move the
        microphone 20–40 cm (ear height) between positions". */
    static juce::String listeningPositionLine (int position, int maxPositions);

    /** The tooltip of the measurement step's "Check my setting" button. */
    static juce::String checkSettingTooltip();

    /** What to do once "Check my setting" is clicked: set these knobs, then measure again (at
        as many positions as the suggestion's area had, when more than one). */
    static ScreenSentence checkInstructionOnScreen (const SKnobSetting& setting, int speaker, int positions = 1);
    /** While an area's check waits for its remaining positions. */
    static ScreenSentence checkNextPositionOnScreen (int measured, int positions);

    /** The knobs that differ between what a check found and the suggestion: "the frequency
        knob", "the frequency and depth knobs", "the frequency, Q and depth knobs". */
    static juce::String knobsThatDiffer (const SSettingCheck& check);

    /** What a check found, on screen: it works, it is in but came out otherwise, it looks like
        another setting, or nothing changed. */
    static ScreenSentence settingCheckOnScreen (const SSettingCheck& check);

    /** The check's log line, which tests and support read. */
    static juce::String settingCheckInLog (const SSettingCheck& check, int speaker);

    /** One speaker's part of the summary of both: "Left: " and "56 Hz · Q 6 · depth 4", or
        "Right: " and "no cut". */
    static ScreenSentence speakerSummaryOnScreen (const SKnobSetting& setting, int speaker);
    /** Both parts on one line: "Left: 56 Hz · Q 6 · depth 4 · Right: no cut". */
    static juce::String bothSpeakersOnScreen (const SKnobSetting& left, const SKnobSetting& right);

    /** The button that saves the summary page, its tooltip, the save chooser's title, and what
        the notice says once it is saved or when there is nothing to save yet. */
    static juce::String saveSummaryButtonText();
    static juce::String saveSummaryTooltip();

    /** The listening area's buttons on the measurement step. */
    static juce::String addPositionButtonText();
    static juce::String addPositionTooltip();
    static juce::String startOverButtonText();
    static juce::String startOverTooltip();
    static juce::String saveSummaryChooserTitle();
    static juce::String summarySaved (const juce::String& fileName);
    static juce::String summaryNotReady();

    /** The summary page: its title, when the measurements were made, a speaker's row heading
        ("Left speaker"), the graph's caption, and the devices and microphone lines. */
    static juce::String summaryTitle();
    static juce::String summaryMeasuredAt (const juce::Time& when);
    static juce::String speakerHeading (int speaker);
    static juce::String responseCaption();
    static juce::String summaryDevices (const juce::String& devices);
    static juce::String summaryMicrophone (const juce::String& calibrationName);
};
