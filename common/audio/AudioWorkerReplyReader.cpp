#include "audio/AudioWorkerReplyReader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// Far more than any spectrum a run makes; a larger count means a broken stream.
constexpr size_t kMaxSpectrumValues = 1u << 22;
// Far longer than any stretch a level covers.
constexpr double kMaxLevelSeconds = 60.0;
// A device gone wild may deliver any finite sample; its level still only feeds the meter.
constexpr double kMaxMagnitude = std::numeric_limits<double>::max();

// One number of a level record and the space after it; false unless it is finite and in range.
bool readNumber(const char*& p, double low, double high, double& out)
{
    if (*p == '\0' || std::isspace(static_cast<unsigned char>(*p)))
        return false;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || ! std::isfinite(v) || v < low || v > high)
        return false;
    p = end;
    if (*p == ' ')
        ++p;
    else if (*p != '\0')
        return false;
    out = v;
    return true;
}
} // namespace

AudioWorkerReplyReader::AudioWorkerReplyReader(LineSink sink, LevelSink levelSink)
    : onLogLine(std::move(sink)), onLevel(std::move(levelSink))
{
}

bool AudioWorkerReplyReader::feed(const char* data, size_t size)
{
    if (malformed)
        return false;
    pending.append(data, size);

    size_t used = 0;
    while (! malformed && used < pending.size())
    {
        if (spectrumBytesLeft > 0)
        {
            const size_t take = std::min(spectrumBytesLeft, pending.size() - used);
            const size_t have = result.spectrum.size() * sizeof(float) - spectrumBytesLeft;
            std::memcpy(reinterpret_cast<char*>(result.spectrum.data()) + have, pending.data() + used, take);
            spectrumBytesLeft -= take;
            used += take;
            continue;
        }

        const auto end = pending.find('\n', used);
        if (end == std::string::npos)
            break;
        if (complete || ! takeLine(pending.substr(used, end - used)))
            malformed = true; // nothing may follow the result code
        used = end + 1;
    }
    pending.erase(0, used);
    return ! malformed;
}

bool AudioWorkerReplyReader::takeLine(const std::string& line)
{
    if (line.size() < 2 || line[1] != ' ')
        return false;
    const juce::String body = juce::String::fromUTF8(line.data() + 2, static_cast<int>(line.size() - 2));

    switch (line[0])
    {
        case 'L':
            if (onLogLine)
                onLogLine(body);
            return true;

        case 'V':
        {
            const auto name = body.upToFirstOccurrenceOf(" ", false, false);
            const auto value = body.fromFirstOccurrenceOf(" ", false, false);
            if (name.isEmpty() || value.isEmpty())
                return false;
            result.values[name.toStdString()] = value.getDoubleValue();
            return true;
        }

        case 'S':
        {
            if (! body.containsOnly("0123456789") || body.isEmpty())
                return false;
            const auto count = static_cast<size_t>(body.getLargeIntValue());
            if (count > kMaxSpectrumValues)
                return false;
            result.spectrum.assign(count, 0.0f);
            spectrumBytesLeft = count * sizeof(float);
            return true;
        }

        case 'M':
            return takeLevel(line.substr(2));
        case 'T':
            result.texts.push_back(body.toStdString());
            return true;

        case 'R':
            if (body.isEmpty() || ! body.containsOnly("-0123456789"))
                return false;
            result.resultCode = body.getIntValue();
            result.answered = true;
            complete = true;
            return true;

        default:
            return false;
    }
}

bool AudioWorkerReplyReader::takeLevel(const std::string& body)
{
    InputLevelReading reading;
    if (body == "none")
    {
        reading.inputAvailable = false;
    }
    else
    {
        // A record written by AudioWorkerReplyWriter::inputLevel, or a broken stream.
        const char* p = body.c_str();
        double fullScale = 0.0;
        const bool whole = readNumber(p, 0.0, kMaxLevelSeconds, reading.seconds)
                           && readNumber(p, 0.0, kMaxMagnitude, reading.rms)
                           && readNumber(p, 0.0, kMaxMagnitude, reading.peak)
                           && readNumber(p, 0.0, std::numeric_limits<int>::max(), fullScale)
                           && *p == '\0' && body.back() != ' ';
        if (! whole || reading.seconds <= 0.0 || fullScale != std::floor(fullScale))
            return false;
        reading.fullScaleSamples = static_cast<int>(fullScale);
    }
    if (onLevel)
        onLevel(reading);
    return true;
}
