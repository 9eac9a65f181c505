/*
 * Turns a measured curve into text and back, and fits curves read from files to the graph. Reading
 * runs from read() through parse(), which leaves the table's syntax to FrequencyTable and keeps
 * the part from 20 to 500 Hz; resample() then puts such a curve on the graph's frequencies, and
 * levelToBandMean() can shift the result to the measurement's 0 dB. For saving, toText() makes the
 * text and replaceWithData() puts bytes on disk. The functions share no state, and failures come
 * back as phrases rather than as exceptions.
 */
#include "app/MeasurementFile.h"
#include "audio/FrequencyTable.h"
#include "look/Wording.h"
#include "MeasurementGrid.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
using ReadResult = MeasurementFile::ReadResult;

// ok() looks at nothing but the error text, so why must not be empty, or the failure would pass
// for a curve without points.
ReadResult failure (const juce::String& why)
{
    ReadResult r;
    r.error = why;
    return r;
}

// Frequencies are printed to 4 decimals: a graph frequency lies within this of its printed value.
constexpr double frequencyTolerance = 1.0e-4;

// A comment's text stays on its own '*' line and in plain ASCII, which any program reads in any
// locale: other characters are escaped as \u and four hex digits (\U and eight beyond U+FFFF),
// a backslash as "\\", so that "Interface M\u00FCller" still names its device exactly.
juce::String oneLine (const juce::String& s)
{
    const auto text = s.replaceCharacters ("\r\n\t", "   ").trim();
    juce::String out;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = (juce::uint32) *p;
        if (c == '\\')
            out << "\\\\";
        else if (c >= 0x20 && c < 0x7f)
            out << juce::String::charToString ((juce::juce_wchar) c);
        else if (c <= 0xffff)
            out << "\\u" << juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 4);
        else
            out << "\\U" << juce::String::toHexString ((int) c).toUpperCase().paddedLeft ('0', 8);
    }
    return out;
}

juce::String systemReason (const juce::Result& r)
{
    auto s = r.getErrorMessage().trim();
    if (s.isEmpty())
        return "unknown error";
    return s.substring (0, 1).toLowerCase() + s.substring (1);
}
} // namespace

juce::String MeasurementFile::number (double value, int decimals)
{
    // Zero without a sign: "-0.000" is no level.
    const double scale = std::pow (10.0, decimals);
    // Rounding first lets the test below catch small negatives: -0.0004 at 3 decimals becomes
    // -0.4, then -0.0, which equals 0.0 and is replaced by it.
    double rounded = std::round (value * scale) / scale;
    if (rounded == 0.0)
        rounded = 0.0;
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << std::fixed << std::setprecision (decimals) << rounded;
    return out.str();
}

juce::String MeasurementFile::toText (const Details& d, const Curve& curve)
{
    juce::StringArray lines;
    lines.add ("* " + oneLine (d.product) + " measurement");
    if (d.measuredAt.toMilliseconds() != 0)
        lines.add ("* Measured: " + d.measuredAt.formatted ("%Y-%m-%d %H:%M:%S"));
    if (d.speaker.isNotEmpty())
        lines.add ("* Speaker: " + oneLine (d.speaker));
    if (d.devices.isNotEmpty())
        lines.add ("* Devices: " + oneLine (d.devices));
    if (d.averagedBlocks > 0)
        lines.add ("* Averaged blocks: " + juce::String (d.averagedBlocks));
    if (d.suggestion.isNotEmpty())
        lines.add ("* Suggested setting: " + oneLine (d.suggestion));
    if (! d.positionFlatness.isEmpty())
    {
        // The curve is the area's: the mean power of these positions.
        lines.add ("* Listening area: " + juce::String (d.positionFlatness.size()) + " microphone positions");
        for (int p = 0; p < d.positionFlatness.size(); ++p)
            lines.add ("* Position " + juce::String (p + 1) + ": flatness " + number (d.positionFlatness.getUnchecked (p), 1) + " dB");
    }
    lines.add ("* Level: dB relative to the " + juce::String ((int) SMeasurementGrid::kReferenceLowHz) + "-"
               + juce::String ((int) SMeasurementGrid::kReferenceHighHz) + " Hz mean");
    lines.add ("* Freq(Hz)\tLevel(dB)");

    const int n = juce::jmin (curve.frequencies.size(), curve.levels.size());
    for (int i = 0; i < n; ++i)
    {
        const double f = curve.frequencies.getUnchecked (i);
        const double db = curve.levels.getUnchecked (i);
        // Written as a negated range so that a NaN frequency, which fails both comparisons, is
        // skipped too.
        if (! (f >= lowestHz && f <= highestHz) || ! std::isfinite (db))
            continue;
        lines.add (number (f, frequencyDecimals) + "\t" + number (db, levelDecimals));
    }

    return lines.joinIntoString ("\n") + "\n";
}

MeasurementFile::ReadResult MeasurementFile::parse (const juce::MemoryBlock& bytes)
{
    const auto table = FrequencyTable::parse (bytes);
    if (! table.ok())
        return failure (table.error);

    ReadResult result;
    for (int i = 0; i < table.frequencies.size(); ++i)
    {
        const double frequency = table.frequencies.getUnchecked (i);
        // No tolerance here: 19.9999 Hz is dropped. The minimum below counts what is left, so a
        // long table with four points in the band is refused.
        if (frequency >= lowestHz && frequency <= highestHz)
        {
            result.curve.frequencies.add (frequency);
            result.curve.levels.add (table.values.getUnchecked (i));
        }
    }
    if (result.curve.frequencies.size() < minPoints)
        return failure ("it has fewer than " + juce::String (minPoints) + " points between 20 and 500 Hz");
    return result;
}

MeasurementFile::ReadResult MeasurementFile::read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // The "4 MB" in the message is fixed text and has to follow maxFileBytes if that changes.
    const auto why = FrequencyTable::readFile (file, maxFileBytes, "the file is larger than 4 MB, too large for a measurement",
                                               bytes);
    if (why.isNotEmpty())
        return failure (why);
    return parse (bytes);
}

juce::Array<float> MeasurementFile::resample (const Curve& curve, const juce::Array<float>& gridHz)
{
    const float notDrawn = std::numeric_limits<float>::quiet_NaN();
    juce::Array<float> out;
    out.insertMultiple (0, notDrawn, gridHz.size());

    const int n = juce::jmin (curve.frequencies.size(), curve.levels.size());
    if (n == 0)
        return out;

    const double* f = curve.frequencies.begin();
    const double* v = curve.levels.begin();
    const double first = f[0];
    const double last = f[n - 1];

    for (int i = 0; i < gridHz.size(); ++i)
    {
        const double g = gridHz.getUnchecked (i);
        if (! (g >= lowestHz && g <= highestHz))
            continue;
        // A graph frequency of 30.12348 Hz is written as 30.1235, so on reading back it lies
        // 0.00002 Hz before the file's first point. The tolerance keeps it, and the first branch
        // below gives it that point's level.
        if (g < first - frequencyTolerance || g > last + frequencyTolerance)
            continue;

        double value;
        if (g <= first)
            value = v[0];
        else if (g >= last)
            value = v[n - 1];
        else
        {
            // The two branches above have taken both ends, so k is from 1 to n - 1 and both
            // neighbours exist; the search needs rising frequencies.
            const auto* upper = std::upper_bound (f, f + n, g);
            const auto k = (int) (upper - f);  // f[k - 1] <= g < f[k]
            // Halfway in log-frequency, not in Hz: between 100 Hz at 0 dB and 400 Hz at 6 dB, 200
            // Hz gives t = 0.5 and 3 dB, where a line in Hz would give 2 dB.
            const double t = std::log (g / f[k - 1]) / std::log (f[k] / f[k - 1]);
            value = v[k - 1] + t * (v[k] - v[k - 1]);
        }
        out.setUnchecked (i, (float) value);
    }

    // Below 20 Hz: the line starts at the graph's left edge, level with its first point.
    int firstDrawn = -1;
    for (int i = 0; i < gridHz.size() && firstDrawn < 0; ++i)
        if (gridHz.getUnchecked (i) >= (float) lowestHz)
            firstDrawn = i;
    // If the curve starts higher up, say at 35 Hz, the first drawn point is NaN and nothing is
    // extended. A 0 Hz entry stays NaN.
    if (firstDrawn >= 0 && std::isfinite (out.getUnchecked (firstDrawn)))
        for (int i = 0; i < firstDrawn; ++i)
            if (gridHz.getUnchecked (i) > 0.0f)
                out.setUnchecked (i, out.getUnchecked (firstDrawn));

    return out;
}

void MeasurementFile::levelToBandMean (juce::Array<float>& levels, const juce::Array<float>& gridHz)
{
    double sum = 0.0;
    int count = 0;
    const int n = juce::jmin (levels.size(), gridHz.size());
    for (int i = 0; i < n; ++i)
    {
        const float f = gridHz.getUnchecked (i);
        if (f > SMeasurementGrid::kReferenceLowHz && std::isfinite (levels.getUnchecked (i)))
        {
            // The upper limit is tested after adding: of 279, 281 and 283 Hz the first two count,
            // and then the loop ends. The grid must rise for this.
            sum += levels.getUnchecked (i);
            ++count;
        }
        if (f > SMeasurementGrid::kReferenceHighHz)
            break;
    }
    // Without a usable point the levels stay as they are; 0 / 0 would turn them all into NaN.
    if (count == 0)
        return;

    const auto mean = (float) (sum / count);
    for (auto& v : levels)
        if (std::isfinite (v))
            v -= mean;
}

juce::String MeasurementFile::replaceWithData (const juce::File& file, const juce::MemoryBlock& data)
{
    if (file == juce::File())
        return "no file was named";
    if (file.isDirectory())
        return "a folder of that name is in the way";
    if (! file.getParentDirectory().isDirectory())
        return "the folder does not exist";

    // Hidden, beside the target: the rename at the end stays within one file system.
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    {
        // A tiny buffer: the data goes out in one write whose short count is seen.
        juce::FileOutputStream out (temp.getFile(), 16);
        // From here on each early return leaves the target untouched, and temp deletes its file
        // when it goes out of scope.
        if (! out.openedOk())
            return "the folder cannot be written to (" + systemReason (out.getStatus()) + ")";

        const bool written = out.write (data.getData(), data.getSize());
        out.flush();  // also waits for the disk
        if (! written || out.getStatus().failed())
        {
            const auto why = out.getStatus().failed() ? systemReason (out.getStatus()) : juce::String ("the disk may be full");
            return "writing the file failed (" + why + ")";
        }
    }

    // The block has ended, so the stream is closed: the size is final, and Windows would not
    // rename a file that is still open.
    if (temp.getFile().getSize() != (juce::int64) data.getSize())
        return "writing the file failed (the disk may be full)";
    if (! temp.overwriteTargetFileWithTemporary())
        return "the file could not be replaced";
    return {};
}
