#include "audio/FrequencyTable.h"
#include "look/Wording.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace
{
using Table = FrequencyTable::Table;

Table failure (const juce::String& why)
{
    Table t;
    t.error = why;
    return t;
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

// Reads one field as a finite number, or says why it is not one.
bool readNumber (const std::string& field, bool commaDecimals, int lineNumber, double& value, juce::String& error)
{
    const auto refuse = [&] (const char* why)
    {
        error = FrequencyTable::lineText (lineNumber) + " holds " + quoted (field) + ", " + why;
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
} // namespace

juce::String FrequencyTable::lineText (int lineNumber)
{
    return "line " + juce::String (lineNumber);
}

FrequencyTable::Table FrequencyTable::parse (const juce::MemoryBlock& bytes)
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

    Table table;
    int lineNumber = 0;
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
        const bool firstRow = table.frequencies.isEmpty();
        if (fields.empty())
            continue;
        if (fields[0][0] == '*' || fields[0][0] == '#')
        {
            if (firstRow)
                table.headerLines.add (Wording::fromUtf8 (line).trim());
            continue;
        }

        // Before the first row, a line of words is a header ("Freq(Hz) SPL(dB)").
        const std::string& first = fields[0];
        if (firstRow && ! isDecimalNumber (first, split.commaDecimals) && ! isNonFiniteWord (first)
            && ! mixesCommaAndPoint (first))
        {
            table.headerLines.add (Wording::fromUtf8 (line).trim());
            continue;
        }

        double frequency = 0.0, value = 0.0;
        juce::String error;
        if (! readNumber (first, split.commaDecimals, lineNumber, frequency, error))
            return failure (error);
        if (fields.size() < 2)
            return failure (lineText (lineNumber) + " has only one number where a frequency and a level belong");
        if (! readNumber (fields[1], split.commaDecimals, lineNumber, value, error))
            return failure (error);

        if (! firstRow && ! (frequency > table.frequencies.getLast()))
            return failure ("the frequency on " + lineText (lineNumber) + " is not above the one before it");
        table.frequencies.add (frequency);
        table.values.add (value);
        table.lineNumbers.add (lineNumber);
    }

    if (table.frequencies.isEmpty())
        return failure ("it holds no frequency and level pairs");
    return table;
}

juce::String FrequencyTable::readFile (const juce::File& file, juce::int64 maxBytes, const juce::String& tooLarge,
                                       juce::MemoryBlock& bytes)
{
    if (file == juce::File() || ! file.exists())
        return "the file does not exist";
    if (file.isDirectory())
        return "it is a folder, not a file";

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    // A pipe or a device could keep the program waiting for data that never comes.
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "the file could not be read";
    if (! S_ISREG (info.st_mode))
        return "it is not a text file";
   #endif

    if (file.getSize() > maxBytes)
        return tooLarge;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return "the file could not be read";

    // The file may have grown since its size was asked: read one byte past the limit at most.
    bytes.reset();
    in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1);
    if ((juce::int64) bytes.getSize() > maxBytes)
        return tooLarge;
    if (in.getStatus().failed())
        return "the file could not be read";
    return {};
}
