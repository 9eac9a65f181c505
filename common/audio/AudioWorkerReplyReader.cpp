/*
 * Rebuilds an AudioWorkerReply from a worker's byte stream, which may be cut at any point between
 * reads. feed() gathers the bytes and switches between two modes: text records ended by a newline,
 * which takeLine() sorts by their first letter, and raw number blocks whose length an S or P
 * record has announced. Log lines and input levels go straight to the sinks, while the rest
 * collects in the result. The R record completes the reply; a broken record sets malformed, which
 * nothing here resets.
 */
#include "audio/AudioWorkerReplyReader.h"
#include "look/Wording.h"

#include "audio/WorkerNumbers.h"
#include "MeasureAudio.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// Far longer than any stretch a level covers.
constexpr double kMaxLevelSeconds = 60.0;
// A device gone wild may deliver any finite sample; its level still only feeds the meter.
constexpr double kMaxMagnitude = std::numeric_limits<double>::max();
// Result codes: the driver's, or none.
constexpr int kMaxResultCode = 255;

// The next space-separated field of `text` from `at` on; false when there is none.
bool nextField(const std::string& text, size_t& at, std::string& field)
{
    if (at > text.size())
        return false;
    const auto space = text.find(' ', at);
    field = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    // One past the end marks the last field as taken, so callers can tell a fully read record from
    // one with text left. In "blocks 12" (9 characters) the two fields leave `at` at 7, then 10.
    // With a trailing space the size is 10 too, and the record counts as unfinished.
    at = space == std::string::npos ? text.size() + 1 : space + 1;
    return ! field.empty();
}
} // namespace

// Either sink may be empty. Both are called from within feed(), on its caller's thread.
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
        // Raw bytes must be taken before any search for a newline, since a number may contain that
        // byte value.
        if (binaryLeft > 0)
        {
            const size_t take = std::min(binaryLeft, pending.size() - used);
            std::memcpy(binaryAt, pending.data() + used, take);
            binaryAt += take;
            binaryLeft -= take;
            used += take;
            scanned = used;
            // Only a P block fills powerBytes; a spectrum is copied straight into the result and
            // needs no further step.
            if (binaryLeft == 0 && ! powerBytes.empty() && ! takePower())
                malformed = true;
            continue;
        }

        // Only the bytes not yet searched: a long line that arrives in small pieces is scanned once.
        const auto end = pending.find('\n', std::max(used, scanned));
        if (end == std::string::npos)
        {
            scanned = pending.size();
            if (scanned - used > kMaxLineBytes)
                malformed = true; // a record without its end
            break;
        }
        if (complete || end - used > kMaxLineBytes || ! takeLine(pending.substr(used, end - used)))
            malformed = true; // nothing may follow the result code
        used = end + 1;
        scanned = used;
    }
    pending.erase(0, used);
    // `scanned` counts from the start of pending, so it moves with the erased bytes: with "L ab\nV
    // bl" used is 5 and scanned 9, leaving "V bl" with scanned at 4.
    scanned -= std::min(scanned, used);
    return ! malformed;
}

bool AudioWorkerReplyReader::takePower()
{
    const size_t lines = static_cast<size_t>(SMeasurementGrid::kPowerLines);
    SMeasuredPower power;
    power.averaged.resize(lines);
    // The block holds the averaged powers as doubles, then each block's lines as floats, in the
    // machine's own number format. Copying avoids any demand on the buffer's alignment.
    std::memcpy(power.averaged.data(), powerBytes.data(), lines * sizeof(double));
    const char* at = powerBytes.data() + lines * sizeof(double);
    power.blocks.assign(powerBlocks, std::vector<float>(lines));
    for (std::vector<float>& block : power.blocks)
    {
        std::memcpy(block.data(), at, lines * sizeof(float));
        at += lines * sizeof(float);
    }
    // Must be emptied here: feed() takes non-empty powerBytes as the sign that a finished raw
    // block is a power block.
    powerBytes.clear();
    powerBytes.shrink_to_fit();
    // Powers are finite and not negative, or the reply is broken.
    if (! power.IsComplete())
        return false;
    result.power = std::move(power);
    return true;
}

bool AudioWorkerReplyReader::takeLine(const std::string& line)
{
    if (line.size() < 2 || line[1] != ' ')
        return false;
    const std::string text = line.substr(2);

    switch (line[0])
    {
        case 'L':
            if (onLogLine)
                onLogLine(Wording::fromUtf8(text));
            return true;

        case 'V':
        {
            size_t at = 0;
            std::string name, number;
            double value = 0.0;
            if (! nextField(text, at, name) || ! nextField(text, at, number) || at <= text.size()
                || ! WorkerNumbers::readDouble(number, -kMaxValue, kMaxValue, value))
                return false;
            // A repeated name replaces the earlier value, which lets AudioWorkerProcess::runHeld
            // watch kSegments grow between feeds.
            result.values[name] = value;
            return true;
        }

        case 'S':
        {
            // The spectrum's size is known; any other count is a broken stream.
            int count = 0;
            if (! WorkerNumbers::readInt(text, CMeasureAudio::Size16384, CMeasureAudio::Size16384, count)
                || ! result.spectrum.empty())
                return false;
            result.spectrum.assign(static_cast<size_t>(count), 0.0f);
            // feed() writes through this pointer across calls, so the spectrum must not be resized
            // until binaryLeft is 0. Refusing a second S record keeps to that.
            binaryAt = reinterpret_cast<char*>(result.spectrum.data());
            binaryLeft = result.spectrum.size() * sizeof(float);
            return true;
        }

        case 'P':
        {
            // The lines are known, and a run keeps at most kMaxBlocks blocks.
            int blocks = 0;
            if (! WorkerNumbers::readInt(text, 0, CMeasureAudio::kMaxBlocks, blocks) || ! result.power.averaged.empty()
                || ! powerBytes.empty())
                return false;
            const size_t lines = static_cast<size_t>(SMeasurementGrid::kPowerLines);
            powerBlocks = static_cast<size_t>(blocks);
            powerBytes.assign(lines * sizeof(double) + powerBlocks * lines * sizeof(float), 0);
            binaryAt = powerBytes.data();
            binaryLeft = powerBytes.size();
            return true;
        }

        case 'M':
            return takeLevel(text);
        case 'T':
            result.texts.push_back(text);
            return true;

        case 'R':
        {
            int code = 0;
            // kNoDriverCode itself is accepted and still sets answered, so a reply that arrived is
            // told by that flag and not by the code.
            if (! WorkerNumbers::readInt(text, AudioWorkerReply::kNoDriverCode, kMaxResultCode, code))
                return false;
            result.resultCode = code;
            result.answered = true;
            complete = true;
            return true;
        }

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
        size_t at = 0;
        std::string seconds, rms, peak, fullScale;
        const bool whole = nextField(body, at, seconds) && nextField(body, at, rms) && nextField(body, at, peak)
                           && nextField(body, at, fullScale) && at > body.size()
                           && WorkerNumbers::readDouble(seconds, 0.0, kMaxLevelSeconds, reading.seconds)
                           && WorkerNumbers::readDouble(rms, 0.0, kMaxMagnitude, reading.rms)
                           && WorkerNumbers::readDouble(peak, 0.0, kMaxMagnitude, reading.peak)
                           && WorkerNumbers::readInt(fullScale, 0, std::numeric_limits<int>::max(),
                                                     reading.fullScaleSamples);
        // The range check lets 0 seconds through, so a level that covers no time is refused here.
        if (! whole || reading.seconds <= 0.0)
            return false;
    }
    if (onLevel)
        onLevel(reading);
    return true;
}
