// One measurement of the left speaker, the right speaker or both; fills the engine's record.
#pragma once

#include <atomic>
#include <juce_events/juce_events.h>

#include "QuarvelAudioEngine.h"
#include "SpeakerSetting.h"

class AudioTestingThread : public juce::Thread,
                           public juce::ActionBroadcaster
{
public:
    AudioTestingThread(SpeakerSetting& results, QuarvelAudioEngine::Speaker speaker);
    ~AudioTestingThread() override;

    void run() override;

    /** 0 after a successful measurement; 3 until the driver has returned. */
    int getResultCode() const;

private:
    juce::CriticalSection resultsLock;
    std::atomic<int> resultCode { 3 };
    QuarvelAudioEngine::Speaker speaker;
    SpeakerSetting& results;
};
