/*
 * Decodes a worker's reply from a byte stream that may arrive cut at arbitrary points. Each feed
 * call appends to a buffer, hands complete lines to takeLine, and keeps an unfinished tail for the
 * next call. A line's first character selects how its body is stored; an S line switches the loop
 * to copying raw float bytes until its announced count is filled. One bad line makes the reader
 * refuse all later input.
 */
#include "AudioWorkerReplyReader.h"

#include <cstring>
#include <utility>

namespace
{
// Far more than any spectrum a run makes; a larger count means a broken stream.
constexpr size_t kMaxSpectrumValues = 1u << 22;
} // namespace

AudioWorkerReplyReader::AudioWorkerReplyReader(LineSink sink)
    : onLogLine(std::move(sink))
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
        // Tested before the newline search, because a float's raw bytes may themselves contain the
        // value of '\n'.
        if (spectrumBytesLeft > 0)
        {
            const size_t take = std::min(spectrumBytesLeft, pending.size() - used);
            // Write offset in bytes: for 4 floats (16 bytes) with 6 still due, copying resumes at
            // byte 10, even in the middle of a float.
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
    // A tag and a space suffice, so "L " logs an empty line.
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
            // Checked before allocating: the limit is 4194304 floats, or 16 MiB.
            if (count > kMaxSpectrumValues)
                return false;
            result.spectrum.assign(count, 0.0f);
            spectrumBytesLeft = count * sizeof(float);
            return true;
        }

        case 'T':
            result.texts.push_back(body.toStdString());
            return true;

        case 'R':
            if (body.isEmpty() || ! body.containsOnly("-0123456789"))
                return false;
            result.resultCode = body.getIntValue();
            complete = true;
            return true;

        default:
            return false;
    }
}
