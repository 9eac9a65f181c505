// The audio worker process of the test noise, held from one noise run to the next while the
// noise stays on, so that its stream plays on between the runs instead of stopping for a new
// process and a new stream each time (see AudioWorkerProcess::runHeld). Only the runs use it,
// one at a time; its owner lets it go or ends it between runs.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include <juce_core/juce_core.h>

#include "audio/InputLevelReading.h"

class AudioWorkerReplyReader;
class WorkerChild;

class HeldNoiseWorker
{
public:
    /** How long end() waits for the worker to stop its noise and leave before killing it. */
    static constexpr int kEndGraceMs = 2000;
    /** What the worker reads on its lifeline (see AudioWorkerHost): one more run; stop the noise. */
    static constexpr char kMoreNoise = 'n';
    static constexpr char kLetGo = 'q';

    HeldNoiseWorker();
    /** Kills a worker still held. */
    ~HeldNoiseWorker();

    /** Tells the worker to stop its noise and leave; returns at once. The next run or end()
        collects it. */
    void letGo();
    /** Lets the worker stop its noise and leave, waiting for it (at most kEndGraceMs), so that
        its device is free when this returns. */
    void end();
    /** Ends the worker at once. */
    void kill();
    /** Collects a worker that was let go once it has left; returns at once either way. */
    void collect();

private:
    friend class AudioWorkerProcess;

    // With `lock` held. Returns how the worker ended, for the log.
    juce::String endLocked(int graceMs);

    std::mutex lock;
    std::unique_ptr<WorkerChild> child;
    int runs = 0;        // runs the worker has been given
    bool lettingGo = false;
    std::unique_ptr<AudioWorkerReplyReader> reader;
    // The sinks of the run that reads the worker now.
    std::function<void(const juce::String&)> onLogLine;
    std::function<void(const InputLevelReading&)> onLevel;

    JUCE_DECLARE_NON_COPYABLE(HeldNoiseWorker)
};
