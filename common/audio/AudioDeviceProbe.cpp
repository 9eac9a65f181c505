#include "audio/AudioDeviceProbe.h"

#include "audio/AudioWorkerProcess.h"
#include "NoiseGenerator.h"

namespace
{
constexpr int kLevelCheckMs = 1000;
// The worker is killed within one poll of being asked to stop.
constexpr int kStopWaitMs = 4000;
} // namespace

AudioDeviceProbe::AudioDeviceProbe()
    : juce::Thread("AudioDeviceProbe")
{
}

AudioDeviceProbe::~AudioDeviceProbe()
{
    cancelPendingUpdate();
    stopThread(kStopWaitMs);
}

AudioWorkerRequest AudioDeviceProbe::listRequest()
{
    AudioWorkerRequest r;
    r.task = AudioWorkerRequest::Task::ListDevices; // bounded by AudioWorkerRequest::kListBoundMs
    r.playOnly = true;
    r.blocks = 1;
    return r;
}

AudioWorkerRequest AudioDeviceProbe::levelRequest(const SAudioRoute& route)
{
    AudioWorkerRequest r;
    r.task = AudioWorkerRequest::Task::CheckLevel;
    r.channel = eLeftChannel;
    r.durationMs = kLevelCheckMs;
    r.playOnly = false;
    r.blocks = 1;
    r.route = route;
    return r;
}

bool AudioDeviceProbe::isBusy() const
{
    return busy;
}

void AudioDeviceProbe::stop()
{
    stopThread(kStopWaitMs);
    // A reply the thread handed over just before it stopped is not delivered either.
    cancelPendingUpdate();
    {
        const juce::ScopedLock sl(lock);
        reply = {};
    }
    onDone = nullptr;
    busy = false;
}

bool AudioDeviceProbe::start(const AudioWorkerRequest& next, Done done)
{
    if (busy)
        return false;
    // The last run's thread has delivered its reply and is at most returning.
    stopThread(kStopWaitMs);
    request = next;
    onDone = std::move(done);
    busy = true;
    if (! startThread())
    {
        busy = false;
        AudioWorkerReply failed;
        juce::Logger::writeToLog("Audio set-up: could not start a worker thread.");
        if (onDone)
            onDone(failed);
        return false;
    }
    return true;
}

void AudioDeviceProbe::run()
{
    AudioWorkerReply result;
    try
    {
        result = AudioWorkerProcess::run(
            request, [](const juce::String& line) { juce::Logger::writeToLog(line); },
            [this] { return threadShouldExit(); });
    }
    catch (...)
    {
        juce::Logger::writeToLog("Audio set-up: caught an exception running the audio process.");
    }
    if (threadShouldExit())
        return;
    {
        const juce::ScopedLock sl(lock);
        reply = std::move(result);
    }
    triggerAsyncUpdate();
}

void AudioDeviceProbe::handleAsyncUpdate()
{
    AudioWorkerReply delivered;
    {
        const juce::ScopedLock sl(lock);
        delivered = std::move(reply);
        reply = {};
    }
    busy = false;
    // The callback may start the next request or delete this probe: nothing is touched after it.
    auto done = std::move(onDone);
    onDone = nullptr;
    if (done)
        done(delivered);
}
