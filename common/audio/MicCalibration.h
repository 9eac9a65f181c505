// A measurement microphone's calibration: how far its maker measured it from flat, in dB by
// frequency, as the text files that come with such microphones give it (header lines, often
// quoted, an optional sensitivity line, then frequency and dB, and sometimes a phase column that
// is not read). A measurement is corrected by taking that deviation off every line's power.
#pragma once
#include <juce_core/juce_core.h>

#include "MeasuredPower.h"

class MicCalibration
{
public:
    /** A calibration, or why a file is none: a phrase that completes "Could not open <file>: ...". */
    struct ReadResult;

    /** Larger files are no calibration: they are refused before they are read. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;
    /** No microphone a calibration is made for is this far from flat. */
    static constexpr double maxDeviationDb = 40.0;
    /** More points than any calibration has (and than the settings file keeps). */
    static constexpr int maxPoints = 10000;
    /** It must say something about the frequencies a measurement shows. */
    static constexpr double highestUsefulHz = 500.0;

    static ReadResult parse (const juce::MemoryBlock& bytes);
    /** Reads a file; the calibration takes the file's name. */
    static ReadResult read (const juce::File& file);

    bool isEmpty() const noexcept { return frequencies.isEmpty(); }

    /** The microphone's deviation at hz: linear in log-frequency between the file's points, its
        end values beyond them. 0 without a calibration. */
    double deviationDbAt (double hz) const;

    /** Takes the deviation off the power of every line (at its multiple of the line spacing),
        in the mean and in each block, so that the measurement's own processing then follows. */
    void correct (SMeasuredPower& power) const;

    /** Corrects a whole measurement: its power (as above), and the curve it shows (values per
        line in dB/20 relative to the band mean, `size` of them), which the measurement's own
        processing works out again from the corrected power where the power reaches; the lines
        beyond move by their deviation and the band mean's change. */
    void correct (SMeasuredPower& power, float* curve, size_t size) const;

    /** The calibration as a file that parse() reads back the same: the sensitivity line, if
        any, then one point per line. For keeping it where the original file cannot be lost. */
    juce::String toText() const;

    juce::String name;             // the file's name, as the devices line shows it
    juce::String sensitivity;      // the file's sensitivity statement, as it gives it ("Sens Factor =-1.23dB")
    juce::Array<double> frequencies;  // strictly rising, above 0 Hz
    juce::Array<double> deviationsDb;
};

struct MicCalibration::ReadResult
{
    MicCalibration calibration;
    juce::String error;
    bool ok() const noexcept { return error.isEmpty(); }
};
