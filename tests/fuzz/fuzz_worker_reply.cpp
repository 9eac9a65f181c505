// The bytes an audio worker sends back, in pieces as the pipe delivers them: the first input
// byte sets the piece size, the rest is the stream. The reader takes them or calls the stream
// malformed, and what the program reads out of a finished reply is read here too.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "AudioDeviceList.h"
#include "FuzzSupport.h"
#include "audio/AudioWorkerReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = data[0] == 0 ? size : data[0];
    const char* const stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    int logLines = 0;
    AudioWorkerReplyReader reader([&logLines](const juce::String&) { ++logLines; },
                                  [](const InputLevelReading& level) {
                                      if (level.inputAvailable)
                                          FUZZ_EXPECT(std::isfinite(level.seconds) && level.seconds > 0.0
                                                      && std::isfinite(level.rms) && std::isfinite(level.peak)
                                                      && level.fullScaleSamples >= 0);
                                  });
    for (std::size_t at = 0; at < length; at += piece)
        if (! reader.feed(stream + at, std::min(piece, length - at)))
        {
            FUZZ_EXPECT(reader.isMalformed());
            break;
        }

    const auto& reply = reader.reply();
    FUZZ_EXPECT(reply.answered == reader.isComplete());
    if (! reader.isComplete() || reader.isMalformed())
        return 0;

    // A measurement's counts, and a device listing's lines.
    (void) reply.intValue("blocks");
    CAudioDeviceList devices;
    if (CAudioDeviceList::FromLines(reply.texts, devices))
    {
        CAudioDeviceList again;
        FUZZ_EXPECT(CAudioDeviceList::FromLines(devices.ToLines(), again));
        FUZZ_EXPECT(again.ToLines() == devices.ToLines());
        if (const auto* host = devices.FindHostApi({}))
            (void) CAudioDeviceList::FindDevice(host->outputs, {}, host->defaultOutput);
    }
    return 0;
}
