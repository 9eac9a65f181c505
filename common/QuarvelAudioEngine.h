// The process-wide audio engine: runs noise runs and measurements on worker threads, keeps the
// last measurement's result record and relays the workers' messages to the user interface.
#pragma once

#include <memory>
#include <juce_events/juce_events.h>

#include "SpeakerSetting.h"

class AudioTestingThread;
class LevelTestingThread;

class QuarvelAudioEngine : public juce::ActionBroadcaster,
                           public juce::ActionListener
{
public:
    enum Speaker
    {
        Left = 0,
        Right = 1,
        Both = 2
    };

    static const juce::String sMeasureLeftAudio;   // "MEASURING LEFT SPEAKER..."
    static const juce::String sMeasureRightAudio;  // "MEASURING RIGHT SPEAKER..."
    static const juce::String sMeasureBothAudio;   // "MEASURE BOTH SPEAKERS..."
    static const juce::String sMeasureNoise;       // "MEASURING OUTPUT LEVEL..."
    static const juce::String sFinishAudio;        // "finishMeasure"

    /** The one engine, created on first use. Message thread only. */
    static QuarvelAudioEngine* getInstance();
    /** Deletes the engine (waiting, bounded, for a running worker). Message thread only. */
    static void quit();

    ~QuarvelAudioEngine() override;

    /** True while a measurement runs (or is queued behind a running worker). */
    bool isTesting() const;
    /** True while a noise run plays (or is queued behind a running worker). */
    bool isLevelTesting() const;
    /** True only after a measurement that ended with result code 0. */
    bool hasValidTestResults() const;

    void startTests(Speaker speaker);
    void startLevelTests();

    /** The result record, or nullptr while a measurement runs. */
    SpeakerSetting* getTestResults();

    /** Frequency in Hz of each of the 16384 spectrum values of a measurement. */
    const juce::Array<float>& getMeasuredFreqs() const;

    /** The simulated low-cut curve for the given knob settings, on its own frequency grid, which is
        written to curveFrequencies. On failure the result is empty and curveFrequencies is kept. */
    juce::Array<float> getSimulatedEQCurve(int frequency, int q, int gain,
                                           juce::Array<float>& curveFrequencies) const;

    void actionListenerCallback(const juce::String& message) override;

private:
    QuarvelAudioEngine();

    enum class Pending
    {
        None,
        Level,
        Test
    };

    bool anyWorkerRunning() const;
    bool workerBusy() const;
    void launchTestThread(Speaker speaker);
    void launchLevelThread();
    void launchPending();

    SpeakerSetting testResults;
    mutable juce::Array<float> measuredFreqs;
    std::unique_ptr<AudioTestingThread> testThread;
    std::unique_ptr<LevelTestingThread> levelThread;

    // A start request that arrived while a worker was still playing; it starts when that one ends.
    Pending pending = Pending::None;
    Speaker pendingSpeaker = Left;
    // Set when the running worker's "finishMeasure" has arrived, cleared when a worker starts.
    bool workerFinishing = false;

    JUCE_DECLARE_NON_COPYABLE(QuarvelAudioEngine)
};
