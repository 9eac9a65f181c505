// A text table of numbers by frequency, as measurement programs and microphone makers write
// them: comment lines ('*', '#'), header lines of words before the first row, then a frequency
// and a value per line (further columns are not read), in columns separated by blanks, tabs,
// semicolons or commas, with '.' or a spreadsheet's decimal comma, and line ends of any system.
// Measurement files and microphone calibrations are both read through it.
#pragma once
#include <juce_core/juce_core.h>

class FrequencyTable
{
public:
    /** The rows read, or why the table cannot be read: a phrase that completes
        "Could not open <file>: ...". */
    struct Table
    {
        juce::Array<double> frequencies;  // strictly rising
        juce::Array<double> values;       // the second column, at the same index
        juce::Array<int> lineNumbers;     // where each row stands in the file, from 1
        juce::StringArray headerLines;    // the comment and header lines before the first row
        juce::String error;
        bool ok() const noexcept { return error.isEmpty(); }
    };

    static Table parse (const juce::MemoryBlock& bytes);

    /** The whole of a plain file of at most maxBytes, into bytes. Returns an empty string, or
        why it cannot be had (tooLarge when it is larger), a phrase as Table::error. */
    static juce::String readFile (const juce::File& file, juce::int64 maxBytes, const juce::String& tooLarge,
                                  juce::MemoryBlock& bytes);

    /** "line 12": how the reasons name a line. */
    static juce::String lineText (int lineNumber);
};
