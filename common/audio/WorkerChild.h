// One audio worker process as its parent sees it: this program's own file started as the worker
// of a request, with a lifeline on its standard input and its reply on a channel of its own. The
// system's calls for starting, reading, telling, ending and killing it live here, so the code that
// runs workers (AudioWorkerProcess, HeldNoiseWorker) reads the same on every system.
#pragma once

#include <cstddef>
#include <memory>

#include <juce_core/juce_core.h>

#include "audio/AudioWorkerRequest.h"

class WorkerChild
{
public:
    /** What one wait for the reply brought: nothing yet, bytes, the reply's end, or a failure of
        the channel itself. */
    enum class Waited { Nothing, Data, Ended, Failed };
    /** How long one wait for the reply lasts where its reader has other things to watch too. */
    static constexpr int kWaitMs = 20;

    WorkerChild();
    /** Kills a worker still running. */
    ~WorkerChild();

    /** Starts the worker of `request`, with this process as its parent; false if it could not
        be started. The worker ends with this process whatever happens to it. */
    bool start(AudioWorkerRequest request);

    /** Waits at most waitMs for the reply; with Data, `n` bytes are in `buffer`. */
    Waited read(char* buffer, size_t size, size_t& n, int waitMs);
    bool replyOpen() const;
    void closeReply();

    /** Writes one word on the lifeline; false if the worker cannot hear it any more. */
    bool tell(char word);
    /** The worker leaves by itself once its lifeline is closed. */
    void closeLifeline();

    /** Processor time the worker has used so far, in seconds; negative if unknown. */
    double cpuSeconds() const;

    /** Waits at most waitMs for the worker to end; true once it has ended and been collected. */
    bool waitForEnd(int waitMs);
    /** Ends it at once, and waits (bounded) to collect it; true if it was collected. */
    bool kill();
    bool hasEnded() const;
    /** How it ended, for the log ("exit code 3", "signal 6"); "no status" if not collected. */
    juce::String describeEnd() const;

    /** This process's id, as a worker's request names its parent. */
    static int currentProcessId();

private:
    struct System;
    std::unique_ptr<System> system;

    JUCE_DECLARE_NON_COPYABLE(WorkerChild)
};
