// Runs one driver call in a child process of the program (the same executable, started with
// AudioWorkerRequest::kOption), so that a sound system that hangs or takes its process down
// costs one failed run, never the program. Used by the testing threads, one run at a time.
#pragma once

#include <functional>

#include <juce_core/juce_core.h>

#include "audio/AudioWorkerReply.h"
#include "audio/AudioWorkerRequest.h"
#include "audio/HeldNoiseWorker.h"
#include "audio/InputLevelReading.h"

class AudioWorkerProcess
{
public:
    using LineSink = std::function<void(const juce::String&)>;
    using StopCheck = std::function<bool()>;
    using LevelSink = std::function<void(const InputLevelReading&)>;

    /** Starts the worker, passes every log line it sends to onLogLine as it comes, and returns
        its reply once it has ended. A worker that cannot be started, crashes, sends nothing
        usable or outlives request.boundMs() fails the run (result code
        AudioWorkerReply::kNoDriverCode) with a log line of its own; it is killed if need be, and
        never outlives this call. When shouldStop turns true the worker is killed at once, with
        the same result code. A noise run with
        request.meterInput passes the input levels it reports to onLevel as they come. */
    static AudioWorkerReply run(const AudioWorkerRequest& request, const LineSink& onLogLine,
                                const StopCheck& shouldStop, const LevelSink& onLevel = {});

    /** A noise run on the worker `held` keeps from one run to the next: a worker already held
        plays this run on the stream it has open, else a new one is started and held. The run
        ends once the worker has played it through; the noise plays on meanwhile, until the
        next run, held.letGo() or held.end(). Otherwise like run(): a worker that fails, sends
        a broken reply, ends its stream or has not played the run within request.boundMs()
        ends this run and is not held any more (the next run starts a fresh one), and
        shouldStop kills it at once. */
    static AudioWorkerReply runHeld(const AudioWorkerRequest& request, const LineSink& onLogLine,
                                    const StopCheck& shouldStop, const LevelSink& onLevel,
                                    HeldNoiseWorker& held);
};
