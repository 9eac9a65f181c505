// A measured curve as a text file in plain ASCII: '*' comment lines that say what was measured,
// then one "frequency<TAB>level" pair per line from 20 to 500 Hz, '.' as the decimal point, which
// REW and spreadsheets import. Reading also takes REW's own text exports and other two-column
// tables, spreadsheets' decimal commas among them.
#pragma once
#include <juce_core/juce_core.h>

class MeasurementFile
{
public:
    /** What the comment lines say; an empty text or a count of 0 leaves its line out. */
    struct Details
    {
        juce::String product;     // name and version of the program
        juce::Time measuredAt;    // leaves its line out when 0
        juce::String speaker;     // "left", "right" or "both"
        juce::String devices;
        int averagedBlocks = 0;
        juce::String suggestion;  // the suggested knob setting, or that no cut is needed
        // A listening area's microphone positions, each one's flatness in dB (none: one spot).
        juce::Array<float> positionFlatness;
    };

    /** Frequencies in Hz, strictly rising, with the level in dB at the same index. */
    struct Curve
    {
        juce::Array<double> frequencies;
        juce::Array<double> levels;
    };

    /** A curve read from a file, or why there is none: a phrase that completes
        "Could not open <file>: ...". */
    struct ReadResult
    {
        Curve curve;
        juce::String error;
        bool ok() const noexcept { return error.isEmpty(); }
    };

    static constexpr double lowestHz = 20.0;
    static constexpr double highestHz = 500.0;
    static constexpr int frequencyDecimals = 4;
    static constexpr int levelDecimals = 3;
    /** A file this long is no measurement of 20-500 Hz: it is refused before it is read. */
    static constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;
    /** Fewer points than this between 20 and 500 Hz draw no useful curve. */
    static constexpr int minPoints = 5;

    /** value with '.' as the decimal point, whatever the user's locale (juce::String's own
        formatting follows it). */
    static juce::String number (double value, int decimals);

    /** The file's text: the comment lines, then the curve's points from 20 to 500 Hz (points
        that are not finite are left out). A comment's characters beyond ASCII are escaped as
        \uXXXX (\UXXXXXXXX beyond U+FFFF), a backslash as two. */
    static juce::String toText (const Details& details, const Curve& curve);

    static ReadResult parse (const juce::MemoryBlock& bytes);
    static ReadResult read (const juce::File& file);

    /** The curve on the graph's frequencies, in dB, linear in log-frequency between the
        file's points and NaN (not drawn) outside them. Frequencies below 20 Hz take the value at
        the first drawn frequency when the curve reaches it, as a measurement's line starts at
        the graph's left edge. */
    static juce::Array<float> resample (const Curve& curve, const juce::Array<float>& gridHz);

    /** Shifts levels (on gridHz) so that their mean over the band a measurement refers to,
        above 40 Hz up to the first frequency above 280 Hz, is 0 dB; NaN values do not count.
        Files of absolute levels (REW's SPL) then compare with a measurement. */
    static void levelToBandMean (juce::Array<float>& levels, const juce::Array<float>& gridHz);

    /** Writes data to file by way of a temporary file in the same folder that is then renamed
        over it, so that the file is either the old one or the whole new one. Returns an empty
        string, or why it failed: a phrase that completes "Could not save <file>: ...". */
    static juce::String replaceWithData (const juce::File& file, const juce::MemoryBlock& data);
};
