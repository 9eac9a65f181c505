/*
 * Implements PortAudio's C functions over one global stream, answering from s_config and logging
 * into s_record. After Reset installs a config, Pa_OpenStream builds the Stream and Pa_StartStream
 * launches CallbackThread; in the default mode each Pa_Sleep then hands that thread one turn
 * through go and done. Closing, terminating, resetting or opening again goes through EndStream,
 * which joins the thread before freeing the Stream. s_recordMutex guards the record while
 * callbacks run, whereas s_config has no lock and must not change until the thread has been
 * joined.
 */
#include "FakePortAudio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace fakepa
{
namespace
{
struct Stream
{
    PaStreamCallback* callback = nullptr;
    void* userData = nullptr;
    unsigned long framesPerBuffer = 0;
    bool hasInput = true;
    int inChannels = 1;
    int outChannels = 2;
    std::thread thread;
    std::atomic<bool> active{false};
    std::atomic<bool> stop{false};
    // Kept apart from active because with activeAfterEnd a stream whose callback ended it still
    // reports active. Pa_Sleep checks this flag, or it would wait for a turn from a thread that
    // has already returned.
    std::atomic<bool> ended{false};   // no more callbacks come
    // Handshake between Pa_Sleep and the callback thread.
    std::mutex mutex;
    std::condition_variable wake;
    bool go = false;
    bool done = false;
    // Index of the first sample of the next buffer: with 512 frames per callback the buffers start
    // at 0, 512, 1024. Only the callback thread touches it.
    long nextSample = 0;
};

Config s_config;
Record s_record;
std::mutex s_recordMutex;
Stream* s_stream = nullptr;
std::atomic<int> s_polls{0};
PaDeviceInfo s_inputInfo;
PaDeviceInfo s_outputInfo;

void Note(const char* call)
{
    std::lock_guard<std::mutex> lock(s_recordMutex);
    s_record.calls.emplace_back(call);
}

// One buffer through the driver's callback; false once the stream has ended.
bool RunOneCallback(Stream& stream)
{
    const unsigned long frames = s_config.framesPerCallback != 0 ? s_config.framesPerCallback : stream.framesPerBuffer;
    const unsigned long inChannels = static_cast<unsigned long>(std::max(stream.inChannels, 1));
    // A stream opened without an output has 0 channels; raising that to 1 still gives the callback
    // a buffer to write to.
    const unsigned long outChannels = static_cast<unsigned long>(std::max(stream.outChannels, 1));
    std::vector<float> in(frames * inChannels);
    for (unsigned long i = 0; i < frames; ++i)
    {
        const long index = stream.nextSample + static_cast<long>(i);
        const float sample = s_config.input ? s_config.input(index) : DefaultInput(index);
        for (unsigned long c = 0; c < inChannels; ++c)
            in[i * inChannels + c] = static_cast<float>(c + 1) * sample;
    }
    stream.nextSample += static_cast<long>(frames);
    std::vector<float> out(outChannels * frames, kUnwritten);

    // The callback runs with no lock held. An output-only stream gets a null input, although its
    // sample index still advances.
    const int answer = stream.callback(stream.hasInput ? in.data() : nullptr, out.data(), frames, nullptr, 0,
                                       stream.userData);
    {
        std::lock_guard<std::mutex> lock(s_recordMutex);
        ++s_record.callbacks;
        s_record.answers.push_back(answer);
        if (s_config.recordOutput)
            s_record.outputs.push_back(std::move(out));
    }
    // Reading callbacks without the lock works because this thread alone increments it during a
    // run. With cutOffAfterCallbacks at 3 the third buffer ends the stream even if the callback
    // answered paContinue; the default -1 never matches.
    if (answer != paContinue || s_record.callbacks == s_config.cutOffAfterCallbacks)
    {
        stream.ended.store(true);
        if (answer == paContinue || !s_config.activeAfterEnd)
            stream.active.store(false);
        return false;
    }
    return true;
}

void CallbackThread(Stream* stream)
{
    if (s_config.freeRunning)
    {
        while (!stream->stop.load() && RunOneCallback(*stream))
            std::this_thread::sleep_for(std::chrono::microseconds(s_config.freeRunningPeriodMicroseconds));
        return;
    }
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(stream->mutex);
            stream->wake.wait(lock, [stream] { return stream->go || stream->stop.load(); });
            if (stream->stop.load())
                return;
            stream->go = false;
        }
        const bool more = RunOneCallback(*stream);
        {
            std::lock_guard<std::mutex> lock(stream->mutex);
            // Set even after the last callback, because Pa_Sleep is still waiting for this turn
            // when RunOneCallback returns false.
            stream->done = true;
        }
        stream->wake.notify_all();
        if (!more)
            return;
    }
}

void EndStream()
{
    if (s_stream == nullptr)
        return;
    {
        // Setting stop under the mutex closes the gap between the thread's predicate check and its
        // wait, where a notification would otherwise be lost and the join would hang.
        std::lock_guard<std::mutex> lock(s_stream->mutex);
        s_stream->stop.store(true);
    }
    s_stream->wake.notify_all();
    // A stream that was opened but never started has no thread to join. The join must come before
    // the delete, since the thread works on the Stream until it returns.
    if (s_stream->thread.joinable())
        s_stream->thread.join();
    delete s_stream;
    s_stream = nullptr;
}
} // namespace

float DefaultInput(long index)
{
    uint32_t x = static_cast<uint32_t>(index) * 2654435761u + 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    // The top 24 bits fit a float exactly, so the largest quotient is 16777215/16777216 and the
    // result stays below 0.5.
    return static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
}

void Reset(const Config& config)
{
    // The old thread must be joined before the assignments below, because it reads s_config and
    // appends to s_record.
    EndStream();
    s_config = config;
    s_record = Record();
    s_polls.store(0);
}

const Record& Recorded()
{
    return s_record;
}
} // namespace fakepa

using namespace fakepa;

extern "C" {

PaError Pa_Initialize(void)
{
    Note("Pa_Initialize");
    return s_config.initializeResult;
}

PaError Pa_Terminate(void)
{
    Note("Pa_Terminate");
    // Like the real library: whatever is still open is closed.
    EndStream();
    return paNoError;
}

PaDeviceIndex Pa_GetDefaultInputDevice(void)
{
    Note("Pa_GetDefaultInputDevice");
    return s_config.defaultInput;
}

PaDeviceIndex Pa_GetDefaultOutputDevice(void)
{
    Note("Pa_GetDefaultOutputDevice");
    return s_config.defaultOutput;
}

const PaDeviceInfo* Pa_GetDeviceInfo(PaDeviceIndex device)
{
    Note("Pa_GetDeviceInfo");
    if (s_config.deviceInfoMissing || device < 0)
        return nullptr;
    // Every other non-negative index is described as the output device. With the default config,
    // device 0 reports 1 input and 0 outputs, device 1 reports 0 and 2.
    PaDeviceInfo& info = device == s_config.defaultInput ? s_inputInfo : s_outputInfo;
    info = PaDeviceInfo();
    info.name = "fake";
    info.hostApi = 0;
    info.maxInputChannels = device == s_config.defaultInput ? s_config.inputChannels : 0;
    info.maxOutputChannels = device == s_config.defaultInput ? 0 : s_config.outputChannels;
    info.defaultLowInputLatency = kInputLatency;
    info.defaultLowOutputLatency = kOutputLatency;
    info.defaultSampleRate = 44100.0;
    return &info;
}

// Not in Recorded().calls: the driver only reads the host's type from it.
const PaHostApiInfo* Pa_GetHostApiInfo(PaHostApiIndex hostApi)
{
    static PaHostApiInfo info;
    if (hostApi != 0)
        return nullptr;
    info = PaHostApiInfo();
    info.structVersion = 1;
    info.type = s_config.hostApiType;
    info.name = "fake";
    info.deviceCount = 2;
    info.defaultInputDevice = s_config.defaultInput;
    info.defaultOutputDevice = s_config.defaultOutput;
    return &info;
}

// One host API with the input as device 0 and the output as device 1 (the defaults' indices).
PaHostApiIndex Pa_GetHostApiCount(void)
{
    return 1;
}

PaHostApiIndex Pa_GetDefaultHostApi(void)
{
    return 0;
}

PaDeviceIndex Pa_GetDeviceCount(void)
{
    return 2;
}

PaDeviceIndex Pa_HostApiDeviceIndexToDeviceIndex(PaHostApiIndex hostApi, int hostApiDeviceIndex)
{
    if (hostApi != 0 || hostApiDeviceIndex < 0 || hostApiDeviceIndex > 1)
        return paInvalidDevice;
    return hostApiDeviceIndex;
}

const char* Pa_GetErrorText(PaError errorCode)
{
    return errorCode == paNoError ? "Success" : "Fake error";
}

PaError Pa_OpenStream(PaStream** stream, const PaStreamParameters* inputParameters,
                      const PaStreamParameters* outputParameters, double sampleRate,
                      unsigned long framesPerBuffer, PaStreamFlags streamFlags,
                      PaStreamCallback* streamCallback, void* userData)
{
    Note("Pa_OpenStream");
    {
        // Logged before the configured failures are checked, so a refused open is recorded too. A
        // null pointer leaves the parameters of an earlier open in place; openedWithInput and
        // openedWithOutput tell whether they belong to this one.
        std::lock_guard<std::mutex> lock(s_recordMutex);
        s_record.sampleRate = sampleRate;
        s_record.framesPerBuffer = framesPerBuffer;
        s_record.flags = streamFlags;
        s_record.openedWithInput = inputParameters != nullptr;
        s_record.openedWithOutput = outputParameters != nullptr;
        if (inputParameters != nullptr)
            s_record.input = *inputParameters;
        if (outputParameters != nullptr)
            s_record.output = *outputParameters;
    }
    if (s_config.openResult != paNoError)
        return s_config.openResult;
    if (inputParameters != nullptr && s_config.openWithInputResult != paNoError)
        return s_config.openWithInputResult;
    EndStream();
    s_stream = new Stream();
    s_stream->hasInput = inputParameters != nullptr;
    s_stream->callback = streamCallback;
    s_stream->userData = userData;
    s_stream->framesPerBuffer = framesPerBuffer;
    s_stream->inChannels = inputParameters != nullptr ? inputParameters->channelCount : 0;
    s_stream->outChannels = outputParameters != nullptr ? outputParameters->channelCount : 0;
    *stream = s_stream;
    return paNoError;
}

PaError Pa_StartStream(PaStream* stream)
{
    Note("Pa_StartStream");
    if (s_config.startResult != paNoError)
        return s_config.startResult;
    if (stream != s_stream || s_stream == nullptr)
        return paBadStreamPtr;
    // active goes up before the thread exists, since a free-running callback may end the stream at
    // once and its store of false must come last.
    s_stream->active.store(true);
    s_stream->thread = std::thread(CallbackThread, s_stream);
    return paNoError;
}

PaError Pa_IsStreamActive(PaStream* stream)
{
    const int poll = s_polls.fetch_add(1);
    // Polls count from 0 since Reset, across streams, so a value of 2 makes the third poll fail,
    // once. Ordinary polls leave no entry in calls.
    if (poll == s_config.activeErrorAtPoll)
    {
        Note("Pa_IsStreamActive error");
        return paInternalError;
    }
    if (stream != s_stream || s_stream == nullptr)
        return paBadStreamPtr;
    return s_stream->active.load() ? 1 : 0;
}

void Pa_Sleep(long msec)
{
    bool stalled = false;
    {
        // This lock must be released before the waits below, because RunOneCallback takes the same
        // mutex to log its buffer.
        std::lock_guard<std::mutex> lock(s_recordMutex);
        ++s_record.sleeps;
        s_record.sleepMilliseconds = msec;
        stalled = s_config.stallAfterCallbacks >= 0 && s_record.callbacks >= s_config.stallAfterCallbacks;
    }
    Stream* stream = s_stream;
    // With no callback to wait for, the call returns at once. A stall leaves active true, so
    // polling sees a live stream that makes no progress.
    if (stream == nullptr || !stream->active.load() || stream->ended.load() || stalled)
        return;
    if (s_config.freeRunning)
    {
        // The callback keeps its own clock, but a pass lasts until at least one buffer has come
        // (or msec of real time): the driver bounds its passes by msec each, and a callback thread
        // that a loaded machine or a sanitizer schedules rarely must not run that bound out.
        const auto callbacks = [] {
            std::lock_guard<std::mutex> lock(s_recordMutex);
            return s_record.callbacks;
        };
        const int seen = callbacks();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(msec);
        do
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        while (stream->active.load() && callbacks() == seen && std::chrono::steady_clock::now() < until);
        return;
    }
    std::unique_lock<std::mutex> lock(stream->mutex);
    // done is cleared before the wait, under the mutex, so a finish left over from the previous
    // turn cannot end this one early.
    stream->done = false;
    stream->go = true;
    stream->wake.notify_all();
    stream->wake.wait(lock, [stream] { return stream->done; });
}

PaError Pa_AbortStream(PaStream* stream)
{
    Note("Pa_AbortStream");
    if (stream != s_stream || s_stream == nullptr)
        return paBadStreamPtr;
    s_stream->active.store(false);
    return paNoError;
}

PaError Pa_CloseStream(PaStream* stream)
{
    Note("Pa_CloseStream");
    // A configured failure leaves the stream open, so Pa_Terminate or Reset has to end it.
    if (s_config.closeResult != paNoError)
        return s_config.closeResult;
    if (stream != s_stream || s_stream == nullptr)
        return paBadStreamPtr;
    EndStream();
    return paNoError;
}

} // extern "C"
