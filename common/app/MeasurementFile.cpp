#include "app/MeasurementFile.h"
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

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

// A plain decimal number: optional sign, digits with an optional decimal separator, optional
// exponent. The separator is '.', or ',' where the columns are not separated by commas; a comma
// then needs a digit on each side, so that "20 ,5" is no 0.5.
bool isDecimalNumber (const std::string& t, bool commaDecimals)
{
    size_t i = 0;
    const size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < n && isDigit (t[i]))
        ++i, ++digits;
    if (i < n && (t[i] == '.' || (commaDecimals && t[i] == ',' && digits > 0)))
    {
        const bool comma = t[i] == ',';
        ++i;
        size_t fraction = 0;
        while (i < n && isDigit (t[i]))
            ++i, ++fraction;
        if (comma && fraction == 0)
            return false;
        digits += fraction;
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

// "1.234,5" or "1,234.5": one of the two groups thousands, and which one cannot be told.
bool mixesCommaAndPoint (const std::string& t)
{
    if (t.find (',') == std::string::npos || t.find ('.') == std::string::npos)
        return false;
    return std::any_of (t.begin(), t.end(), isDigit)
           && std::all_of (t.begin(), t.end(), [] (char c)
              {
                  return isDigit (c) || c == '.' || c == ',' || c == '+' || c == '-' || c == 'e' || c == 'E';
              });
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

// One line's fields, and whether a comma in a number is its decimal separator.
struct Fields
{
    std::vector<std::string> fields;
    bool commaDecimals = true;
};

// Columns are separated by blanks, tabs or semicolons, and a comma inside a number is then its
// decimal separator ("20,5;-1,2", as spreadsheets in many countries export). A line of one
// blank-free run with commas and neither tabs nor semicolons is comma-separated values instead,
// with '.' decimals.
Fields fieldsOf (const std::string& line)
{
    Fields result;
    auto& fields = result.fields;
    std::string current;
    bool tabOrSemicolon = false;
    auto flush = [&]
    {
        if (! current.empty())
            fields.push_back (current);
        current.clear();
    };
    for (char c : line)
    {
        if (c == '\t' || c == ';')
            tabOrSemicolon = true;
        if (c == ' ' || c == '\t' || c == '\r' || c == ';' || c == '\f' || c == '\v')
            flush();
        else
            current.push_back (c);
    }
    flush();

    if (fields.size() == 1 && ! tabOrSemicolon && fields[0].find (',') != std::string::npos)
    {
        result.commaDecimals = false;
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
    return result;
}

juce::String quoted (const std::string& field)
{
    juce::String s = Wording::fromUtf8 (field);
    if (s.length() > 16)
        s = s.substring (0, 15) + Wording::ellipsis();
    return Wording::quoted (s);
}

juce::String lineText (int lineNumber)
{
    return "line " + juce::String (lineNumber);
}

// Reads one field as a finite number, or says why it is not one.
bool readNumber (const std::string& field, bool commaDecimals, int lineNumber, double& value, juce::String& error)
{
    const auto refuse = [&] (const char* why)
    {
        error = lineText (lineNumber) + " holds " + quoted (field) + ", " + why;
        return false;
    };
    if (isNonFiniteWord (field))
        return refuse ("which is not a finite number");
    if (commaDecimals && mixesCommaAndPoint (field))
        return refuse ("which has both a decimal comma and a point");
    if (! isDecimalNumber (field, commaDecimals))
        return refuse ("which is not a number");

    // from_chars ignores the locale and takes neither '+' nor ','; it reads the exponent whole,
    // so "1e4294967297" is out of range rather than a wrapped 1e1.
    std::string digits = field[0] == '+' ? field.substr (1) : field;
    std::replace (digits.begin(), digits.end(), ',', '.');
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars (digits.data(), digits.data() + digits.size(), parsed);
    if (ec != std::errc() || end != digits.data() + digits.size() || ! std::isfinite (parsed)
        || std::abs (parsed) > (double) std::numeric_limits<float>::max())
        return refuse ("which is out of range");
    value = parsed;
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
    lines.add ("* Level: dB relative to the " + juce::String ((int) SMeasurementGrid::kReferenceLowHz) + "-"
               + juce::String ((int) SMeasurementGrid::kReferenceHighHz) + " Hz mean");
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
        // A line ends at "\n", "\r\n" or a lone "\r" (old Mac files).
        size_t end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        std::string line (data + pos, end - pos);
        pos = end + ((end + 1 < size && data[end] == '\r' && data[end + 1] == '\n') ? 2 : 1);
        ++lineNumber;

        const auto split = fieldsOf (line);
        const auto& fields = split.fields;
        if (fields.empty() || fields[0][0] == '*' || fields[0][0] == '#')
            continue;

        // Before the first pair, a line of words is a header ("Freq(Hz) SPL(dB)").
        const std::string& first = fields[0];
        if (dataLines == 0 && ! isDecimalNumber (first, split.commaDecimals) && ! isNonFiniteWord (first)
            && ! mixesCommaAndPoint (first))
            continue;

        double frequency = 0.0, level = 0.0;
        juce::String error;
        if (! readNumber (first, split.commaDecimals, lineNumber, frequency, error))
            return failure (error);
        if (fields.size() < 2)
            return failure (lineText (lineNumber) + " has only one number where a frequency and a level belong");
        if (! readNumber (fields[1], split.commaDecimals, lineNumber, level, error))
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
        if (f > SMeasurementGrid::kReferenceLowHz && std::isfinite (levels.getUnchecked (i)))
        {
            sum += levels.getUnchecked (i);
            ++count;
        }
        if (f > SMeasurementGrid::kReferenceHighHz)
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
