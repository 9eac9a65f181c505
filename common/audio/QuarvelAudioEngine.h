// The process-wide audio engine: runs noise runs and measurements on worker threads, keeps the
// last measurement's result record and relays the workers' messages to the user interface.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <memory>
#include <juce_events/juce_events.h>

#include "audio/AudioWorkerReply.h"
#include "audio/InputLevelReading.h"
#include "audio/MeasurementOutcome.h"
#include "AudioRoute.h"
#include "audio/MicCalibration.h"
#include "SuggestionMemory.h"
#include "audio/SpeakerSetting.h"
#include "SettingSuggester.h"
#include "audio/WorkerThreadDeleter.h"

class AudioTestingThread;
class HeldNoiseWorker;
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

    /** The result code of a measurement whose audio process gave none: it died, hung, was
        stopped, threw or sent nothing usable. The driver's own codes are 0 and up. */
    static constexpr int kRunFailed = AudioWorkerReply::kNoDriverCode;

    /** Hears the microphone's level while test noise plays, on the message thread. */
    class LevelListener
    {
    public:
        virtual ~LevelListener() = default;
        virtual void inputLevelArrived(const InputLevelReading& reading) = 0;
    };

    /** The one engine, created on first use. Message thread only. */
    static QuarvelAudioEngine* getInstance();
    /** Deletes the engine (waiting, bounded, for a running worker). Message thread only. */
    static void quit();

    ~QuarvelAudioEngine() override;

    /** True from a measurement's start request until its "finishMeasure" is relayed. */
    bool isTesting() const;
    /** True from a noise run's start request until its "finishMeasure" is relayed. */
    bool isLevelTesting() const;
    /** True only after a measurement that ended with result code 0; settled when its
        "finishMeasure" is relayed. */
    bool hasValidTestResults() const;
    /** The result code of the last measurement whose "finishMeasure" was relayed: 0, the
        driver's code, or kRunFailed; 0 before the first. */
    int getLastTestResultCode() const { return lastTestResultCode; }
    /** How that measurement ended, cause and all; measured before the first. */
    MeasurementOutcome getLastTestOutcome() const { return lastTestOutcome; }

    /** Level readings of noise runs arrive before the run's "finishMeasure". */
    void addLevelListener(LevelListener* listener);
    void removeLevelListener(LevelListener* listener);

    /** Runs play one after another in the order they were asked for, and each ends with
        exactly one relayed "finishMeasure", a failed run too. */
    void startTests(Speaker speaker);
    /** A measurement of `speaker` at the next microphone position of its listening area (see
        AudioTestingThread::setEarlierPositions): the area holds the positions measured since
        the last plain startTests() of that speaker, up to kMostPositions. */
    void startNextPosition(Speaker speaker);
    /** The positions of `speaker`'s listening area so far (0 before its first measurement). */
    int getPositions(Speaker speaker) const { return static_cast<int>(positions[static_cast<size_t>(speaker)].size()); }
    /** Forgets the positions of `speaker`'s listening area: the next measurement is its first. */
    void clearPositions(Speaker speaker) { positions[static_cast<size_t>(speaker)].clear(); }
    static constexpr int kMostPositions = 9;
    void startLevelTests();

    /** The devices and channels of the runs started from now on; the system's defaults until set. */
    void setAudioRoute(const SAudioRoute& route) { audioRoute = route; }
    const SAudioRoute& getAudioRoute() const { return audioRoute; }

    /** The measurement microphone's calibration that the measurements started from now on are
        corrected by; none until set. */
    void setMicCalibration(const MicCalibration& calibration) { micCalibration = calibration; }
    const MicCalibration& getMicCalibration() const { return micCalibration; }

    /** The next measurement of `speaker` suggests afresh rather than keeping what the last one
        suggested (see AudioTestingThread::setSuggestionMemory): its knobs may have been turned. */
    void forgetSuggestion(Speaker speaker) { suggestionMemory[static_cast<size_t>(speaker)].Forget(); }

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

    enum class Run
    {
        None,
        Level,
        Test
    };

    struct Request
    {
        Run run;
        Speaker speaker;
        bool nextPosition = false;
    };

    bool isQueued(Run run) const;
    void request(Request next);
    void launch(const Request& next);
    void launchTestThread(Speaker speaker, bool nextPosition);
    void launchLevelThread();
    void retireWorkers();
    void letNoiseGoUnlessContinued();

    SpeakerSetting testResults;
    // Each speaker's (left, right, both) last suggestion in this run of the program and the
    // measurements it rests on, which the next measurement of it keeps while it cannot tell a
    // better one.
    std::array<CSuggestionMemory, 3> suggestionMemory;
    // Each speaker's listening area: the power of each microphone position measured.
    std::array<std::vector<SMeasuredPower>, 3> positions;
    mutable juce::Array<float> measuredFreqs;
    WorkerPtr<AudioTestingThread> testThread;
    WorkerPtr<LevelTestingThread> levelThread;
    // The noise runs' worker, held while they follow one another, so the noise plays on between
    // them; let go once no noise run follows, ended before a measurement.
    std::shared_ptr<HeldNoiseWorker> heldNoise;

    // Collects the held noise worker a moment after it was let go, unless the noise went on.
    struct NoiseCollector : juce::Timer
    {
        explicit NoiseCollector(QuarvelAudioEngine& owner) : engine(owner) {}
        void timerCallback() override;
        QuarvelAudioEngine& engine;
    };
    NoiseCollector noiseCollector { *this };

    // What runs, and what waits for it, as far as the message thread knows: a run counts until
    // its "finishMeasure" has arrived here, however long its thread then takes to return.
    Run running = Run::None;
    std::deque<Request> queued;
    bool resultsValid = false;
    int lastTestResultCode = 0;
    MeasurementOutcome lastTestOutcome = MeasurementOutcome::measured;
    juce::ListenerList<LevelListener> levelListeners;
    SAudioRoute audioRoute;
    MicCalibration micCalibration;

    JUCE_DECLARE_WEAK_REFERENCEABLE(QuarvelAudioEngine)
    JUCE_DECLARE_NON_COPYABLE(QuarvelAudioEngine)
};
