/*
 * Carries a worker's request across its command line and sets the time limits of the run.
 * toArguments writes each field as key=value behind kOption, and fromArguments reads them back,
 * checking each value before the caller's request is touched. Device names pass through encodeName
 * and decodeName, and the task through the words of taskName in both directions. A new field
 * therefore needs its key on both sides and a higher count in fromArguments. boundMs and capMs
 * work from the fields alone.
 */
#include "audio/AudioWorkerRequest.h"
#include "look/Wording.h"

#include "audio/WorkerNumbers.h"
#include "MeasureAudio.h"

#include <cstring>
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
// Far more channels than any interface has.
constexpr int kMaxChannel = 256;

bool readInt(const juce::String& text, int low, int high, int& out)
{
    return WorkerNumbers::readInt(text.toStdString(), low, high, out);
}

// Device names travel percent-encoded, so that the command line holds plain ASCII whatever the
// name is, and a name never runs into the next argument's key.
constexpr size_t kMaxNameBytes = 1024;

// The characters a name may carry unescaped. '%' is not among them, since it starts an escape, and
// neither are '=', the double quote and the backslash. strchr also finds the string's closing
// zero, so a zero byte counts as plain here and encodeName tests for it apart.
bool isPlain(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || std::strchr(" -_.,:;()[]/+#&@!'", c) != nullptr;
}

// Works on bytes, not characters: a name's "é" in UTF-8 is the bytes C3 A9 and becomes "%C3%A9",
// and a '%' becomes "%25".
juce::String encodeName(const std::string& name)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : name)
    {
        if (c != 0 && isPlain(c))
        {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return juce::String(out);
}

int hexValue(juce::juce_wchar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    return -1;
}

// Undoes encodeName, and is strict about it: a character that encodeName would have escaped is
// refused when it stands bare. `out` is set only on success.
bool decodeName(const juce::String& text, std::string& out)
{
    std::string bytes;
    for (int i = 0; i < text.length(); ++i)
    {
        const auto c = text[i];
        if (c == '%')
        {
            // Both digits must lie inside the text, so a name ending in "%4" is refused. "%00" is
            // refused too, as a zero byte would end the name early wherever it is used as a C
            // string.
            const int high = i + 2 < text.length() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.length() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0 || (high == 0 && low == 0))
                return false;
            // "%C3" gives 12 * 16 + 3 = 195, one byte of a character that may need the next escape
            // to be whole.
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else if (c < 128 && isPlain(static_cast<unsigned char>(c)))
        {
            bytes += static_cast<char>(c);
        }
        else
        {
            return false;
        }
        if (bytes.size() > kMaxNameBytes)
            return false;
    }
    // Checked only once all bytes are together, because a single escape can be just part of a
    // character.
    if (! Wording::isWellFormedUtf8(bytes.data(), bytes.size()))
        return false;
    out = bytes;
    return true;
}

const char* taskName(AudioWorkerRequest::Task task)
{
    switch (task)
    {
        case AudioWorkerRequest::Task::ListDevices: return "list";
        case AudioWorkerRequest::Task::CheckLevel:  return "level";
        case AudioWorkerRequest::Task::Run:         break;
    }
    return "run";
}
} // namespace

// kOption must stay first, where fromArguments looks for it; the order of the rest is free.
// parentPid has to be set beforehand, as its default of 0 is below what fromArguments accepts.
juce::StringArray AudioWorkerRequest::toArguments() const
{
    return { kOption,
             "channel=" + juce::String(channel),
             "durationMs=" + juce::String(durationMs),
             "playOnly=" + juce::String(playOnly ? 1 : 0),
             "blocks=" + juce::String(blocks),
             "parent=" + juce::String(parentPid),
             "meter=" + juce::String(meterInput ? 1 : 0),
             "keep=" + juce::String(keepPlaying ? 1 : 0),
             juce::String("task=") + taskName(task),
             "host=" + encodeName(route.hostApi),
             "output=" + encodeName(route.outputDevice),
             "left=" + juce::String(route.leftOutput),
             "right=" + juce::String(route.rightOutput),
             "input=" + encodeName(route.inputDevice),
             "mic=" + juce::String(route.inputChannel) };
}

bool AudioWorkerRequest::fromArguments(int argc, const char* const* argv, AudioWorkerRequest& request)
{
    if (argc < 2 || juce::String(argv[1]) != kOption)
        return false;

    AudioWorkerRequest r;
    // The flags travel as 0 or 1 and are read into ints, then turned into bools once everything
    // has passed.
    int playOnly = 1;
    int meter = 0;
    int keep = 0;
    int seen = 0;
    juce::StringArray keys;
    for (int i = 2; i < argc; ++i)
    {
        if (argv[i] == nullptr || ! Wording::isWellFormedUtf8(argv[i], std::strlen(argv[i])))
            return false;
        const auto arg = juce::String::fromUTF8(argv[i]);
        const auto key = arg.upToFirstOccurrenceOf("=", false, false);
        const auto value = arg.fromFirstOccurrenceOf("=", false, false);
        // A repeated key is refused rather than letting the later value win; the count of keys
        // below relies on this. Without a '=' the key would be the whole argument.
        if (keys.contains(key) || ! arg.containsChar('='))
            return false;
        keys.add(key);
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
        else if (key == "keep")
            ok = readInt(value, 0, 1, keep);
        else if (key == "task")
        {
            // Compares with the same words toArguments writes; any other word leaves ok false.
            for (const auto t : { Task::Run, Task::ListDevices, Task::CheckLevel })
                if (value == taskName(t))
                {
                    r.task = t;
                    ok = true;
                }
        }
        else if (key == "host")
            ok = decodeName(value, r.route.hostApi);
        else if (key == "output")
            ok = decodeName(value, r.route.outputDevice);
        else if (key == "input")
            ok = decodeName(value, r.route.inputDevice);
        else if (key == "left")
            ok = readInt(value, 1, kMaxChannel, r.route.leftOutput);
        else if (key == "right")
            ok = readInt(value, 1, kMaxChannel, r.route.rightOutput);
        else if (key == "mic")
            ok = readInt(value, 1, kMaxChannel, r.route.inputChannel);
        // Catches a bad value and an unknown key alike, since no branch sets ok for the latter.
        if (! ok)
            return false;
        ++seen;
    }
    // toArguments writes 14 keys. Unknown and repeated ones were refused above, so a count of 14
    // means that each is there once. The two outputs must be different channels.
    if (seen != 14 || r.route.leftOutput == r.route.rightOutput)
        return false;
    r.playOnly = playOnly != 0;
    r.meterInput = meter != 0;
    // Playing on is meant for noise runs only, so the flag is dropped, not refused, when the run
    // measures.
    r.keepPlaying = keep != 0 && r.playOnly;
    request = r;
    return true;
}

int AudioWorkerRequest::boundMs() const
{
    if (task == Task::ListDevices)
        return kListBoundMs;
    return durationMs + kMarginMs;
}

// Adds the worst-case analysis time to boundMs. With every block asked for, the count is the
// noise's samples divided by the block size, rounded down, plus one for the remainder. The product
// is formed in long long because milliseconds times the sample rate can exceed an int.
int AudioWorkerRequest::capMs() const
{
    // Every block of the run: at most as many as the noise fills.
    const int analysed = blocks != CMeasureAudio::kEveryBlock
                             ? blocks
                             : static_cast<int>(static_cast<long long>(durationMs) * CMeasureAudio::Rate44100
                                                / (1000LL * CMeasureAudio::Size16384)) + 1;
    // A 2500 ms noise run has 2500 + 5000 = 7500 ms; a measurement of one block has 7500 + 120000
    // = 127500 ms.
    return boundMs() + (playOnly ? 0 : analysed * kAnalysisCapPerBlockMs);
}
