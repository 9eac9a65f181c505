// Runs one short audio worker request off the message thread (the device lists, or the level
// check of the audio set-up) and hands its reply to the message thread. A sound system that
// hangs costs the worker, which is killed at its bound, never the window.
#pragma once

#include <functional>

#include <juce_events/juce_events.h>

#include "audio/AudioWorkerReply.h"
#include "audio/AudioWorkerRequest.h"

class AudioDeviceProbe : private juce::Thread,
                         private juce::AsyncUpdater
{
public:
    using Done = std::function<void(const AudioWorkerReply&)>;

    AudioDeviceProbe();
    /** Stops a request that still runs (its worker is killed); its reply is never delivered. */
    ~AudioDeviceProbe() override;

    /** Starts the request; onDone gets its reply on the message thread. False while another one
        runs. */
    bool start(const AudioWorkerRequest& request, Done onDone);
    bool isBusy() const;
    /** Stops a request that still runs: its worker is killed at once, its reply never delivered. */
    void stop();

    /** The device lists. */
    static AudioWorkerRequest listRequest();
    /** One second of noise on the route's left speaker, the microphone's level in reply. */
    static AudioWorkerRequest levelRequest(const SAudioRoute& route);

private:
    void run() override;
    void handleAsyncUpdate() override;

    juce::CriticalSection lock;
    AudioWorkerRequest request;
    AudioWorkerReply reply;   // guarded by lock
    Done onDone;              // message thread only
    bool busy = false;        // message thread only

    JUCE_DECLARE_NON_COPYABLE(AudioDeviceProbe)
};
