// One run of test noise on both speakers, so the user can set the playback level.
#pragma once

#include <juce_events/juce_events.h>

#include "AudioRoute.h"

class LevelTestingThread : public juce::Thread,
                           public juce::ActionBroadcaster
{
public:
    LevelTestingThread();
    /** Only for a thread that has ended (see WorkerThreadDeleter). */
    ~LevelTestingThread() override;

    void run() override;

    /** The devices and channels to play on; set before the thread starts. */
    void setRoute(const SAudioRoute& newRoute) { route = newRoute; }

private:
    SAudioRoute route;
};
