#include "app/MeasurementFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace
{
using ReadResult = MeasurementFile::ReadResult;

ReadResult failure (const juce::String& why)
{
    ReadResult r;
    r.error = why;
    return r;
}

// Frequencies are printed to 4 decimals: a graph frequency lies within this of its printed value.
constexpr double frequencyTolerance = 1.0e-4;

// A comment's text must stay on its own '*' line.
juce::String oneLine (const juce::String& s)
{
    return s.replaceCharacters ("\r\n", "  ").trim();
}

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// A plain decimal number: optional sign, digits with an optional point, optional exponent.
bool isDecimalNumber (const std::string& t)
{
    size_t i = 0;
    const size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && isDigit (t[i]))
        ++i, ++digits;
    if (i < n && t[i] == '.')
    {
        ++i;
        while (i < n && isDigit (t[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E'))
    {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-'))
            ++i;
        size_t exponentDigits = 0;
        while (i < n && isDigit (t[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    return i == n;
}

// "nan", "-inf", "Infinity" and their like: written by some programs for a missing value.
bool isNonFiniteWord (const std::string& t)
{
    std::string s = t;
    if (! s.empty() && (s[0] == '+' || s[0] == '-'))
        s.erase (0, 1);
    std::transform (s.begin(), s.end(), s.begin(), [] (char c) { return (char) std::tolower ((unsigned char) c); });
    return s == "nan" || s == "inf" || s == "infinity" || s.rfind ("nan(", 0) == 0;
}

// Columns are separated by blanks, tabs or semicolons; a line without those may use commas (CSV).
// A decimal comma is then never read as two numbers: "21,5 -3,4" has fields that are no numbers.
std::vector<std::string> fieldsOf (const std::string& line)
{
    std::vector<std::string> fields;
    std::string current;
    auto flush = [&]
    {
        if (! current.empty())
            fields.push_back (current);
        current.clear();
    };
    for (char c : line)
    {
        if (c == ' ' || c == '\t' || c == '\r' || c == ';' || c == '\f' || c == '\v')
            flush();
        else
            current.push_back (c);
    }
    flush();

    if (fields.size() == 1 && fields[0].find (',') != std::string::npos)
    {
        const std::string single = fields[0];
        fields.clear();
        for (char c : single)
        {
            if (c == ',')
                flush();
            else
                current.push_back (c);
        }
        flush();
    }
    else
    {
        // "20.0, -3.2": a comma followed by a blank.
        for (auto& f : fields)
            if (f.size() > 1 && f.back() == ',')
                f.pop_back();
    }
    return fields;
}

juce::String quoted (const std::string& field)
{
    juce::String s = juce::String::fromUTF8 (field.data(), (int) field.size());
    if (s.length() > 16)
        s = s.substring (0, 15) + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9c")) + s + juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x9d"));
}

juce::String lineText (int lineNumber)
{
    return "line " + juce::String (lineNumber);
}

// Reads one field as a finite number, or says why it is not one.
bool readNumber (const std::string& field, int lineNumber, double& value, juce::String& error)
{
    if (isNonFiniteWord (field))
    {
        error = lineText (lineNumber) + " holds " + quoted (field) + ", which is not a finite number";
        return false;
    }
    if (! isDecimalNumber (field))
    {
        error = lineText (lineNumber) + " holds " + quoted (field) + ", which is not a number";
        return false;
    }
    // JUCE reads the digits with the C locale's '.', whatever the user's locale is.
    juce::CharPointer_ASCII digits (field.c_str());
    value = juce::CharacterFunctions::readDoubleValue (digits);
    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
    {
        error = lineText (lineNumber) + " holds " + quoted (field) + ", which is not a finite number";
        return false;
    }
    return true;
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
    lines.add ("* Level: dB relative to the 40-280 Hz mean");
    lines.add ("* Freq(Hz)\tLevel(dB)");

    const int n = juce::jmin (curve.frequencies.size(), curve.levels.size());
    for (int i = 0; i < n; ++i)
    {
        const double f = curve.frequencies.getUnchecked (i);
        const double db = curve.levels.getUnchecked (i);
        if (! (f >= lowestHz && f <= highestHz) || ! std::isfinite (db))
            continue;
        lines.add (number (f, frequencyDecimals) + "\t" + number (db, levelDecimals));
    }

    return lines.joinIntoString ("\n") + "\n";
}

MeasurementFile::ReadResult MeasurementFile::parse (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const size_t size = bytes.getSize();

    if (size == 0)
        return failure ("the file is empty");

    // Text has no control characters but line breaks and blanks: this turns away pictures,
    // archives, UTF-16 and other binary files, while comments in any 8-bit encoding pass.
    for (size_t i = 0; i < size; ++i)
    {
        const auto c = (unsigned char) data[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v')
            return failure ("it is not a text file");
    }

    size_t pos = (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0) ? 3 : 0;

    ReadResult result;
    int lineNumber = 0;
    int dataLines = 0;
    double lastFrequency = 0.0;

    while (pos < size)
    {
        size_t end = pos;
        while (end < size && data[end] != '\n')
            ++end;
        std::string line (data + pos, end - pos);
        pos = end + 1;
        ++lineNumber;

        const auto fields = fieldsOf (line);
        if (fields.empty() || fields[0][0] == '*' || fields[0][0] == '#')
            continue;

        // Before the first pair, a line of words is a header ("Freq(Hz) SPL(dB)").
        const std::string& first = fields[0];
        if (dataLines == 0 && ! isDecimalNumber (first) && ! isNonFiniteWord (first))
            continue;

        double frequency = 0.0, level = 0.0;
        juce::String error;
        if (! readNumber (first, lineNumber, frequency, error))
            return failure (error);
        if (fields.size() < 2)
            return failure (lineText (lineNumber) + " has only one number where a frequency and a level belong");
        if (! readNumber (fields[1], lineNumber, level, error))
            return failure (error);

        if (dataLines > 0 && ! (frequency > lastFrequency))
            return failure ("the frequency on " + lineText (lineNumber) + " is not above the one before it");
        lastFrequency = frequency;
        ++dataLines;

        if (frequency >= lowestHz && frequency <= highestHz)
        {
            result.curve.frequencies.add (frequency);
            result.curve.levels.add (level);
        }
    }

    if (dataLines == 0)
        return failure ("it holds no frequency and level pairs");
    if (result.curve.frequencies.size() < minPoints)
        return failure ("it has fewer than " + juce::String (minPoints) + " points between 20 and 500 Hz");
    return result;
}

MeasurementFile::ReadResult MeasurementFile::read (const juce::File& file)
{
    if (file == juce::File() || ! file.exists())
        return failure ("the file does not exist");
    if (file.isDirectory())
        return failure ("it is a folder, not a file");

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // A pipe or a device could keep the program waiting for data that never comes.
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return failure ("the file could not be read");
    if (! S_ISREG (info.st_mode))
        return failure ("it is not a text file");
   #endif

    if (file.getSize() > maxFileBytes)
        return failure ("the file is larger than 4 MB, too large for a measurement");

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return failure ("the file could not be read");

    // The file may have grown since its size was asked: read one byte past the limit at most.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) maxFileBytes + 1);
    if ((juce::int64) bytes.getSize() > maxFileBytes)
        return failure ("the file is larger than 4 MB, too large for a measurement");
    if (in.getStatus().failed())
        return failure ("the file could not be read");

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
        if (g < first - frequencyTolerance || g > last + frequencyTolerance)
            continue;

        double value;
        if (g <= first)
            value = v[0];
        else if (g >= last)
            value = v[n - 1];
        else
        {
            const auto* upper = std::upper_bound (f, f + n, g);
            const auto k = (int) (upper - f);  // f[k - 1] <= g < f[k]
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
        if (f > 40.0f && std::isfinite (levels.getUnchecked (i)))
        {
            sum += levels.getUnchecked (i);
            ++count;
        }
        if (f > 280.0f)
            break;
    }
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

    if (temp.getFile().getSize() != (juce::int64) data.getSize())
        return "writing the file failed (the disk may be full)";
    if (! temp.overwriteTargetFileWithTemporary())
        return "the file could not be replaced";
    return {};
}
