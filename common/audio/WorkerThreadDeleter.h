// Owner type of the engine's worker threads. juce::Thread's destructor waits without end for a
// thread that is still running, so a worker must never be destroyed before it has ended: this
// deleter waits a bounded time and leaves a worker that is still running behind on purpose.
#pragma once

#include <memory>
#include <juce_core/juce_core.h>

struct WorkerThreadDeleter
{
    /** How long a deletion waits for the thread to end before leaving it behind. */
    static constexpr int kWaitMs = 500;

    /** Asks the thread to exit and deletes it once it has ended, waiting at most kWaitMs. A
        thread still running then (say, inside the audio library) is neither killed nor waited
        for: it is kept, still reachable, and finishes on its own. */
    void operator()(juce::Thread* thread) const;
};

template <typename Worker>
using WorkerPtr = std::unique_ptr<Worker, WorkerThreadDeleter>;
