// One run of test noise on both speakers, so the user can set the playback level; the
// microphone's level is metered while it plays.
#pragma once

#include <functional>
#include <memory>

#include <juce_events/juce_events.h>

#include "audio/InputLevelReading.h"
#include "AudioRoute.h"

class HeldNoiseWorker;

class LevelTestingThread : public juce::Thread,
                           public juce::ActionBroadcaster
{
public:
    using LevelSink = std::function<void(const InputLevelReading&)>;

    /** onLevel hears the microphone's level while the noise plays, on this thread. */
    explicit LevelTestingThread(LevelSink onLevel = {});
    /** Only for a thread that has ended (see WorkerThreadDeleter). */
    ~LevelTestingThread() override;

    void run() override;

    /** The devices and channels to play on; set before the thread starts. */
    void setRoute(const SAudioRoute& newRoute) { route = newRoute; }

    /** The worker held across back-to-back runs, so that the noise plays on between them (see
        AudioWorkerProcess::runHeld); without one the run has a worker of its own. Set before
        the thread starts. */
    void setHeldWorker(std::shared_ptr<HeldNoiseWorker> worker) { held = std::move(worker); }

private:
    const LevelSink onLevel;
    SAudioRoute route;
    std::shared_ptr<HeldNoiseWorker> held;
};
