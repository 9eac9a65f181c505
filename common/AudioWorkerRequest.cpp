#include "AudioWorkerRequest.h"

#include "MeasureAudio.h"

#include <limits>

const char* const AudioWorkerRequest::kOption = "--audio-worker";

namespace
{
// Opening the device, the buffers' rounding and a healthy analysis on a loaded machine. The
// driver itself waits 20 s longer than its noise for a server that hangs; its owner does not.
constexpr int kMarginMs = 5000;
// What the analysis of one captured block may take at worst (a sanitizer build on a loaded
// machine), as long as the worker keeps computing.
constexpr int kAnalysisCapPerBlockMs = 120000;

bool readInt(const juce::String& text, int low, int high, int& out)
{
    if (text.isEmpty() || ! text.containsOnly("-0123456789"))
        return false;
    const int v = text.getIntValue();
    if (v < low || v > high)
        return false;
    out = v;
    return true;
}
} // namespace

juce::StringArray AudioWorkerRequest::toArguments() const
{
    return { kOption,
             "channel=" + juce::String(channel),
             "durationMs=" + juce::String(durationMs),
             "playOnly=" + juce::String(playOnly ? 1 : 0),
             "blocks=" + juce::String(blocks),
             "parent=" + juce::String(parentPid),
             "meter=" + juce::String(meterInput ? 1 : 0) };
}

bool AudioWorkerRequest::fromArguments(int argc, const char* const* argv, AudioWorkerRequest& request)
{
    if (argc < 2 || juce::String(argv[1]) != kOption)
        return false;

    AudioWorkerRequest r;
    int playOnly = 1;
    int meter = 0;
    int seen = 0;
    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg(argv[i]);
        const auto key = arg.upToFirstOccurrenceOf("=", false, false);
        const auto value = arg.fromFirstOccurrenceOf("=", false, false);
        bool ok = false;
        if (key == "channel")
            ok = readInt(value, 1, 3, r.channel);
        else if (key == "durationMs")
            ok = readInt(value, 1, 600000, r.durationMs);
        else if (key == "playOnly")
            ok = readInt(value, 0, 1, playOnly);
        else if (key == "blocks")
            ok = readInt(value, CMeasureAudio::kEveryBlock, 1000, r.blocks) && r.blocks != 0;
        else if (key == "parent")
            ok = readInt(value, 1, std::numeric_limits<int>::max(), r.parentPid);
        else if (key == "meter")
            ok = readInt(value, 0, 1, meter);
        if (! ok)
            return false;
        ++seen;
    }
    if (seen != 6)
        return false;
    r.playOnly = playOnly != 0;
    r.meterInput = meter != 0;
    request = r;
    return true;
}

int AudioWorkerRequest::boundMs() const
{
    return durationMs + kMarginMs;
}

int AudioWorkerRequest::capMs() const
{
    // Every block of the run: at most as many as the noise fills.
    const int analysed = blocks != CMeasureAudio::kEveryBlock
                             ? blocks
                             : static_cast<int>(static_cast<long long>(durationMs) * CMeasureAudio::Rate44100
                                                / (1000LL * CMeasureAudio::Size16384)) + 1;
    return boundMs() + (playOnly ? 0 : analysed * kAnalysisCapPerBlockMs);
}
