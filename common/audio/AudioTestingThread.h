// One measurement of the left speaker, the right speaker or both; fills the engine's record.
#pragma once

#include <atomic>
#include <optional>
#include <juce_events/juce_events.h>

#include "AudioRoute.h"
#include "audio/MeasurementOutcome.h"
#include "audio/MicCalibration.h"
#include "audio/QuarvelAudioEngine.h"
#include "audio/SpeakerSetting.h"
#include "SettingSuggester.h"
#include "SuggestionMemory.h"
#include "ListeningArea.h"

class AudioTestingThread : public juce::Thread,
                           public juce::ActionBroadcaster
{
public:
    AudioTestingThread(SpeakerSetting& results, QuarvelAudioEngine::Speaker speaker);
    /** Only for a thread that has ended (see WorkerThreadDeleter). */
    ~AudioTestingThread() override;

    void run() override;

    /** 0 after a successful measurement, else the driver's result code, or
        QuarvelAudioEngine::kRunFailed when its audio process gave none (and until the driver
        has returned). Settled before "finishMeasure" is sent. */
    int getResultCode() const;

    /** How the measurement ended, for the user; settled with the result code. */
    MeasurementOutcome getOutcome() const { return outcome.load(); }

    /** From now on the thread leaves the record alone, wherever its run is; for an owner that
        goes away while the run may still go on. */
    void releaseRecord();

    /** The devices and channels to measure on; set before the thread starts. */
    void setRoute(const SAudioRoute& newRoute) { route = newRoute; }
    /** The microphone's calibration the measurement is corrected by; set before the thread starts. */
    void setMicCalibration(const MicCalibration& newCalibration) { calibration = newCalibration; }
    /** What this speaker was last suggested and the measurements it rests on: it stands while
        this measurement, and the measurements of the same room together, cannot tell it from the
        best (CSuggestionMemory). Set before the thread starts; empty by default. */
    void setSuggestionMemory(const CSuggestionMemory& memory) { suggestionMemory = memory; }
    /** The memory with this measurement's suggestion in it; settled before "finishMeasure" is
        sent after a successful measurement. */
    const CSuggestionMemory& getSuggestionMemory() const { return suggestionMemory; }
    /** The earlier microphone positions of this speaker's listening area, when this measurement
        is its next position: the record then shows the area (the curve of the positions' mean
        power, their band and the suggestion for all of them). Set before the thread starts;
        none by default. */
    void setEarlierPositions(const std::vector<SMeasuredPower>& earlier) { positions = earlier; }
    /** The area's positions with this measurement's; settled like getSuggestionMemory(). A
        measurement without power starts no area: none. */
    const std::vector<SMeasuredPower>& getPositions() const { return positions; }

private:
    juce::CriticalSection resultsLock;
    std::atomic<int> resultCode { QuarvelAudioEngine::kRunFailed };
    std::atomic<MeasurementOutcome> outcome { MeasurementOutcome::audioProcessBroke };
    QuarvelAudioEngine::Speaker speaker;
    const bool lingerAfterEnd;
    SpeakerSetting* results; // guarded by resultsLock; nullptr once released
    SAudioRoute route;
    MicCalibration calibration;
    CSuggestionMemory suggestionMemory;
    std::vector<SMeasuredPower> positions;
};
