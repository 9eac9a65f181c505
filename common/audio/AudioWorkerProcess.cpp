#include "audio/AudioWorkerProcess.h"

#include <memory>
#include <utility>

#include "audio/AudioWorkerReplyReader.h"
#include "audio/Deadline.h"
#include "audio/WorkerChild.h"

namespace
{
// Past its bound a worker gets more time only while it keeps computing (the analysis on a slow
// or sanitizer build): at least this much processor time per second. One waiting on a sound
// server that hangs uses next to none.
constexpr int kBusyWindowMs = 1000;
constexpr double kBusyShare = 0.02;
// After its reply a worker only tears its driver down.
constexpr int kExitGraceMs = 2000;
} // namespace

AudioWorkerReply AudioWorkerProcess::run(const AudioWorkerRequest& request, const LineSink& onLogLine,
                                         const StopCheck& shouldStop, const LevelSink& onLevel)
{
    auto log = [&](const juce::String& line) {
        if (onLogLine)
            onLogLine(line);
    };

    WorkerChild child;
    if (! child.start(request))
    {
        log("Could not start the audio process.");
        return {};
    }

    AudioWorkerReplyReader reader(onLogLine, onLevel);
    const auto started = Deadline::nowMs();
    const Deadline bound(request.boundMs(), started);
    const Deadline cap(request.capMs(), started);
    Deadline window = bound; // the busy window past the bound
    double windowCpu = -1.0;
    enum class End { Closed, Answered, Stopped, TimedOut, Broken } end = End::Closed;

    for (;;)
    {
        if (shouldStop && shouldStop())
        {
            end = End::Stopped;
            break;
        }
        const auto t = Deadline::nowMs();
        if (cap.passed(t))
        {
            end = End::TimedOut;
            break;
        }
        if (bound.passed(t) && window.passed(t))
        {
            // Past the bound: one more window for a worker that is busy computing (where its
            // processor time cannot be read, none).
            const double cpu = child.cpuSeconds();
            if (cpu < 0.0 || (windowCpu >= 0.0 && cpu - windowCpu < kBusyShare * kBusyWindowMs / 1000.0))
            {
                end = End::TimedOut;
                break;
            }
            windowCpu = cpu;
            window = Deadline(kBusyWindowMs, t);
        }

        char buffer[65536];
        size_t n = 0;
        const auto waited = child.read(buffer, sizeof buffer, n, WorkerChild::kWaitMs);
        if (waited == WorkerChild::Waited::Failed)
        {
            end = End::Broken;
            break;
        }
        if (waited == WorkerChild::Waited::Nothing)
            continue;
        if (waited == WorkerChild::Waited::Ended)
        {
            end = reader.isComplete() ? End::Answered : End::Closed;
            break;
        }
        if (! reader.feed(buffer, n))
        {
            end = End::Broken;
            break;
        }
        if (reader.isComplete())
        {
            end = End::Answered;
            break;
        }
    }

    child.closeReply();

    // A worker that has answered tears its driver down and ends; closing the lifeline before
    // that would cut the teardown short.
    if (end == End::Answered || end == End::Closed)
        child.waitForEnd(kExitGraceMs);
    child.closeLifeline();
    if (! child.hasEnded())
        child.kill();

    switch (end)
    {
        case End::Answered:
            return reader.reply(); // the driver's teardown is no part of the run's outcome
        case End::Stopped:
            log("Stopped the audio process.");
            break;
        case End::TimedOut:
            log("The audio process did not finish in time; stopped it.");
            break;
        case End::Broken:
            log("The audio process sent a broken reply; stopped it.");
            break;
        case End::Closed:
            log("The audio process ended abnormally (" + child.describeEnd() + ").");
            break;
    }
    return {};
}

AudioWorkerReply AudioWorkerProcess::runHeld(const AudioWorkerRequest& requestIn, const LineSink& onLogLine,
                                             const StopCheck& shouldStop, const LevelSink& onLevel,
                                             HeldNoiseWorker& held)
{
    auto log = [&](const juce::String& line) {
        if (onLogLine)
            onLogLine(line);
    };

    const std::lock_guard<std::mutex> guard(held.lock);

    // One that was let go, or cannot be told of this run, has stopped or is stopping its noise.
    if (held.child != nullptr && (held.lettingGo || ! held.child->tell(HeldNoiseWorker::kMoreNoise)))
        held.endLocked(HeldNoiseWorker::kEndGraceMs);
    else if (held.child != nullptr)
        ++held.runs;
    held.onLogLine = onLogLine;
    held.onLevel = onLevel;

    if (held.child == nullptr)
    {
        AudioWorkerRequest request = requestIn;
        request.keepPlaying = true;

        auto child = std::make_unique<WorkerChild>();
        if (! child->start(request))
        {
            log("Could not start the audio process.");
            return {};
        }
        held.child = std::move(child);
        held.runs = 1;
        held.lettingGo = false;
        held.reader = std::make_unique<AudioWorkerReplyReader>(
            [&held](const juce::String& line) {
                if (held.onLogLine)
                    held.onLogLine(line);
                else
                    juce::Logger::writeToLog(line);
            },
            [&held](const InputLevelReading& reading) {
                if (held.onLevel)
                    held.onLevel(reading);
            });
    }

    const int thisRun = held.runs;
    const Deadline bound(requestIn.boundMs());
    enum class End { Played, Closed, Answered, Stopped, TimedOut, Broken } end = End::Played;
    for (;;)
    {
        if (shouldStop && shouldStop())
        {
            end = End::Stopped;
            break;
        }
        if (bound.passed())
        {
            end = End::TimedOut;
            break;
        }
        char buffer[65536];
        size_t n = 0;
        const auto waited = held.child->read(buffer, sizeof buffer, n, WorkerChild::kWaitMs);
        if (waited == WorkerChild::Waited::Failed)
        {
            end = End::Broken;
            break;
        }
        if (waited == WorkerChild::Waited::Nothing)
            continue;
        if (waited == WorkerChild::Waited::Ended)
        {
            end = End::Closed;
            break;
        }
        if (! held.reader->feed(buffer, n))
        {
            end = End::Broken;
            break;
        }
        // Its stream has ended: a fault, or one nobody stopped for a very long time.
        if (held.reader->isComplete())
        {
            end = End::Answered;
            break;
        }
        if (held.reader->reply().intValue(AudioWorkerReply::kSegments) >= thisRun)
            break;
    }

    if (end == End::Played)
    {
        held.onLogLine = nullptr;
        held.onLevel = nullptr;
        AudioWorkerReply played;
        played.resultCode = 0;
        played.answered = true;
        played.values = held.reader->reply().values;
        return played;
    }

    const AudioWorkerReply answer = held.reader->reply();
    // A worker that has answered tears its driver down and ends; any other is killed.
    held.lettingGo = true;
    const juce::String howItEnded = held.endLocked(end == End::Answered ? kExitGraceMs : 0);
    switch (end)
    {
        case End::Answered:
            return answer;
        case End::Stopped:
            log("Stopped the audio process.");
            break;
        case End::TimedOut:
            log("The audio process did not finish in time; stopped it.");
            break;
        case End::Broken:
            log("The audio process sent a broken reply; stopped it.");
            break;
        case End::Closed:
            log("The audio process ended abnormally (" + howItEnded + ").");
            break;
        case End::Played:
            break;
    }
    return {};
}
