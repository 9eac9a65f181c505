// Reads an audio worker's reply from the bytes of its pipe, in whatever pieces they arrive.
//
// The reply is a sequence of records, each a text line with a one-letter tag:
//   L <text>          a log line, passed on at once
//   V <name> <value>  a named number
//   S <count>         followed by <count> floats in the machine's own byte order; <count> is
//                     always the measurement's spectrum size
//   P <blocks>        followed by the measurement's averaged power of the lowest
//                     SMeasurementGrid::kPowerLines lines as doubles, then each block's power
//                     of the same lines as floats; at most CMeasureAudio::kMaxBlocks blocks
//   M <seconds> <rms> <peak> <full-scale samples>
//                     the input's level over a stretch of a noise run, passed on at once
//   M none            the noise run plays without an input
//   T <text>          a text line of the reply, kept
//   R <code>          the result code; always last
// Numbers are written and read in the C locale's form whatever the process's locale is.
// A line longer than kMaxLineBytes, a number out of its range or not finite, or any other
// record makes the stream malformed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

#include "audio/AudioWorkerReply.h"
#include "audio/InputLevelReading.h"

class AudioWorkerReplyReader
{
public:
    using LineSink = std::function<void(const juce::String&)>;
    using LevelSink = std::function<void(const InputLevelReading&)>;

    /** Longer than any line a worker writes: a log line naming two devices, a device list line. */
    static constexpr size_t kMaxLineBytes = 16384;
    /** The largest magnitude a named number may have. */
    static constexpr double kMaxValue = 1.0e9;

    explicit AudioWorkerReplyReader(LineSink onLogLine, LevelSink onLevel = {});

    /** Takes the next bytes; false once the stream is malformed (nothing more is read then). */
    bool feed(const char* data, size_t size);

    /** True once the result code has arrived. */
    bool isComplete() const { return complete; }
    bool isMalformed() const { return malformed; }

    const AudioWorkerReply& reply() const { return result; }

private:
    bool takeLine(const std::string& line);
    bool takeLevel(const std::string& body);
    bool takePower();

    LineSink onLogLine;
    LevelSink onLevel;
    AudioWorkerReply result;
    std::string pending;
    size_t scanned = 0;   // bytes of `pending` already searched for a line end
    char* binaryAt = nullptr;   // where the next bytes of a spectrum or power record go
    size_t binaryLeft = 0;      // and how many are still to come
    std::vector<char> powerBytes;   // a power record as it arrives
    size_t powerBlocks = 0;
    bool complete = false;
    bool malformed = false;
};
