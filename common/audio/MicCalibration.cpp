/*
 * Reads a microphone's calibration from text and takes its deviation out of measured spectra.
 * parse() turns the table from FrequencyTable into checked points, or into a phrase saying why
 * not; read() adds file access and the name. Both correct() overloads rest on deviationDbAt(): one
 * scales the power, the other calls it and then reworks the displayed curve to match. toText()
 * writes the points back in a form for parse().
 */
#include "audio/MicCalibration.h"
#include "audio/FrequencyTable.h"
#include "MeasurementGrid.h"
#include "PowerCurve.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

namespace
{
using ReadResult = MicCalibration::ReadResult;

ReadResult failure (const juce::String& why)
{
    ReadResult r;
    r.error = why;
    return r;
}

// "Sens Factor =-1.23dB, SERNO: 7000123" -> "Sens Factor =-1.23dB": from the word that starts
// with "sens" to the "dB" after it.
juce::String sensitivityIn (const juce::StringArray& headerLines)
{
    for (const auto& line : headerLines)
    {
        const int start = line.indexOfIgnoreCase ("sens");
        if (start < 0)
            continue;
        // Searching from the start of "sens" skips a "dB" earlier in the line; a statement without
        // a digit is passed over and the next line tried.
        const int db = line.indexOfIgnoreCase (start, "db");
        if (db < 0)
            continue;
        const auto statement = line.substring (start, db + 2).trim();
        if (statement.containsAnyOf ("0123456789"))
            return statement;
    }
    return {};
}

// Numbers with '.' whatever the user's locale: all digits that tell a double apart, or `decimals`.
juce::String numberText (double value, int decimals = -1)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    if (decimals < 0)
        out << std::setprecision (17) << value;
    else
        out << std::fixed << std::setprecision (decimals) << value;
    return out.str();
}
} // namespace

MicCalibration::ReadResult MicCalibration::parse (const juce::MemoryBlock& bytes)
{
    const auto table = FrequencyTable::parse (bytes);
    if (! table.ok())
        return failure (table.error);

    if (table.frequencies.size() > maxPoints)
        return failure ("it has more than " + juce::String (maxPoints) + " points, more than any calibration");

    ReadResult result;
    auto& c = result.calibration;
    for (int i = 0; i < table.frequencies.size(); ++i)
    {
        const double hz = table.frequencies.getUnchecked (i);
        const double db = table.values.getUnchecked (i);
        const auto where = FrequencyTable::lineText (table.lineNumbers.getUnchecked (i));
        // Written as a negation so that NaN is refused too; deviationDbAt() later takes logarithms
        // of frequency ratios, which need values above 0.
        if (! (hz > 0.0))
            return failure ("the frequency on " + where + " is not above 0 Hz");
        if (std::abs (db) > maxDeviationDb)
            return failure (where + " puts the microphone " + numberText (db, 1) + " dB from flat, more than any calibration does");
        c.frequencies.add (hz);
        c.deviationsDb.add (db);
    }
    if (c.frequencies.getFirst() > highestUsefulHz)
        return failure ("it starts at " + numberText (c.frequencies.getFirst(), 0) + " Hz, above the "
                        + numberText (highestUsefulHz, 0) + " Hz a measurement shows");
    c.sensitivity = sensitivityIn (table.headerLines);
    return result;
}

MicCalibration::ReadResult MicCalibration::read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    const auto why = FrequencyTable::readFile (file, maxFileBytes, "the file is larger than 1 MB, too large for a calibration",
                                               bytes);
    if (why.isNotEmpty())
        return failure (why);
    auto result = parse (bytes);
    if (result.ok())
        result.calibration.name = file.getFileName();
    return result;
}

double MicCalibration::deviationDbAt (double hz) const
{
    const int n = juce::jmin (frequencies.size(), deviationsDb.size());
    if (n == 0)
        return 0.0;
    const double* f = frequencies.begin();
    const double* v = deviationsDb.begin();
    // Takes in 0 Hz, the spectrum's first line, and NaN, so neither reaches the logarithms below.
    if (! (hz > f[0]))
        return v[0];
    if (hz >= f[n - 1])
        return v[n - 1];
    const auto k = (int) (std::upper_bound (f, f + n, hz) - f); // f[k - 1] <= hz < f[k]
    // With 0 dB at 100 Hz and 2 dB at 400 Hz, 200 Hz gives t = log 2 / log 4 = 0.5 and so 1 dB.
    const double t = std::log (hz / f[k - 1]) / std::log (f[k] / f[k - 1]);
    return v[k - 1] + t * (v[k] - v[k - 1]);
}

void MicCalibration::correct (SMeasuredPower& power) const
{
    if (isEmpty())
        return;
    for (size_t line = 0; line < power.averaged.size(); ++line)
    {
        const double hz = (double) line * (double) SMeasurementGrid::kLineSpacingHz;
        // Power goes by dB/10: a microphone reading 3 dB high gives 10^-0.3, about 0.5, which
        // halves the line's power.
        const double factor = std::pow (10.0, -deviationDbAt (hz) / 10.0);
        power.averaged[line] *= factor;
        for (auto& block : power.blocks)
            if (line < block.size())
                block[line] = (float) (block[line] * factor);
    }
}

void MicCalibration::correct (SMeasuredPower& power, float* curve, size_t size) const
{
    if (isEmpty() || ! power.IsComplete())
        return;
    // Stops at the shorter of curve and averaged power, so the band loop, bounded by its size,
    // stays inside worked as well.
    const std::vector<float> before (curve, curve + std::min (size, power.averaged.size()));
    correct (power);

    const size_t lines = power.averaged.size();
    std::vector<double> amplitude (lines), worked (lines);
    for (size_t i = 0; i < lines; ++i)
        amplitude[i] = std::sqrt (power.averaged[i]);
    CPowerCurve::Curve (amplitude.data(), worked.data());

    const auto hzOf = [] (size_t line) { return (double) line * (double) SMeasurementGrid::kLineSpacingHz; };
    const auto last = (size_t) CPowerCurve::LastLine();
    double shift = 0.0;
    int count = 0;
    // Averages over the band how far the reworked curve lies from the old one less its deviation.
    // Curve values are dB/20, so a 2 dB deviation counts as 0.1. If the curve ends before the
    // band, count stays 0 and shift with it.
    for (auto b = (size_t) CPowerCurve::BandFirstLine(); b <= (size_t) CPowerCurve::BandLastLine() && b < before.size(); ++b, ++count)
        shift += worked[b] - (before[b] - deviationDbAt (hzOf (b)) / 20.0);
    if (count > 0)
        shift /= count;

    for (size_t line = 0; line < size; ++line)
    {
        if (line >= 1 && line <= last && line < lines)
            curve[line] = (float) worked[line];
        else
            curve[line] = (float) (curve[line] - deviationDbAt (hzOf (line)) / 20.0 + shift);
    }
}

juce::String MicCalibration::toText() const
{
    juce::StringArray lines;
    // Quotes and line breaks inside the statement are removed so that it stays one quoted header
    // line when read back.
    if (sensitivity.isNotEmpty())
        lines.add ("\"" + sensitivity.removeCharacters ("\"\r\n") + "\"");
    const int n = juce::jmin (frequencies.size(), deviationsDb.size());
    for (int i = 0; i < n; ++i)
        lines.add (numberText (frequencies.getUnchecked (i)) + "\t" + numberText (deviationsDb.getUnchecked (i)));
    return lines.joinIntoString ("\n") + "\n";
}
