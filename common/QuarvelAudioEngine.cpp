#include "QuarvelAudioEngine.h"

#include <memory>

#include "AudioTestingThread.h"
#include "EqCurveCalculator.h"
#include "LevelTestingThread.h"
#include "MeasureAudio.h"

const juce::String QuarvelAudioEngine::sMeasureLeftAudio("MEASURING LEFT SPEAKER...");
const juce::String QuarvelAudioEngine::sMeasureRightAudio("MEASURING RIGHT SPEAKER...");
const juce::String QuarvelAudioEngine::sMeasureBothAudio("MEASURE BOTH SPEAKERS...");
const juce::String QuarvelAudioEngine::sMeasureNoise("MEASURING OUTPUT LEVEL...");
const juce::String QuarvelAudioEngine::sFinishAudio("finishMeasure");

namespace
{
QuarvelAudioEngine* s_engineInstance = nullptr;

constexpr int kSpectrumSize = 16384;
constexpr int kStopTimeoutMs = 500;
constexpr int kShutdownPollMs = 100;
constexpr int kShutdownMaxPasses = 500;

// A worker cannot be interrupted inside the driver call, and juce::Thread::stopThread kills a
// thread that misses its time-out, which would tear it down in the middle of the audio library.
// So a stop only asks and waits; the callers make sure the worker has finished or is finishing.
bool askToStopAndWait(juce::Thread& thread, int timeoutMs)
{
    thread.signalThreadShouldExit();
    return thread.waitForThreadToExit(timeoutMs);
}

// Bounded wait at shut-down: a measurement notices the exit request only once its capture ends,
// a noise run ends by itself when its noise has played.
void waitForWorker(juce::Thread& thread)
{
    int passes = 0;
    while (thread.isThreadRunning())
    {
        thread.signalThreadShouldExit();
        juce::Thread::sleep(kShutdownPollMs);
        if (++passes > kShutdownMaxPasses)
            break;
    }
}

// Unregisters and deletes a worker that has ended or is ending (or, at shut-down, has been
// waited for already). One that is still inside the driver after that is left to finish on its
// own: it was asked to exit, so it no longer touches the result record, and nobody listens to it
// any more. Killing it instead would leave the audio library in an undefined state.
template <typename Worker>
void retireWorker(std::unique_ptr<Worker>& worker, juce::ActionListener* listener, bool waitBounded)
{
    worker->removeActionListener(listener);
    if (! askToStopAndWait(*worker, kStopTimeoutMs) && waitBounded)
        waitForWorker(*worker);
    if (worker->isThreadRunning())
    {
        juce::Logger::writeToLog("Engine: a worker thread did not end, leaving it behind.");
        worker.release();
        return;
    }
    worker.reset();
}
} // namespace

QuarvelAudioEngine* QuarvelAudioEngine::getInstance()
{
    if (s_engineInstance == nullptr)
        s_engineInstance = new QuarvelAudioEngine();
    return s_engineInstance;
}

void QuarvelAudioEngine::quit()
{
    delete s_engineInstance;
    s_engineInstance = nullptr;
}

QuarvelAudioEngine::QuarvelAudioEngine() = default;

QuarvelAudioEngine::~QuarvelAudioEngine()
{
    // A queued run never starts once shut-down has begun.
    pending = Pending::None;

    if (testThread != nullptr)
    {
        waitForWorker(*testThread);
        retireWorker(testThread, this, false);
    }

    if (levelThread != nullptr)
    {
        waitForWorker(*levelThread);
        retireWorker(levelThread, this, false);
    }

    if (s_engineInstance == this)
        s_engineInstance = nullptr;
}

bool QuarvelAudioEngine::anyWorkerRunning() const
{
    return (testThread != nullptr && testThread->isThreadRunning())
           || (levelThread != nullptr && levelThread->isThreadRunning());
}

bool QuarvelAudioEngine::workerBusy() const
{
    // A worker whose "finishMeasure" has arrived is only returning from run().
    return anyWorkerRunning() && ! workerFinishing;
}

bool QuarvelAudioEngine::isTesting() const
{
    return pending == Pending::Test || (testThread != nullptr && testThread->isThreadRunning());
}

bool QuarvelAudioEngine::isLevelTesting() const
{
    return pending == Pending::Level || (levelThread != nullptr && levelThread->isThreadRunning());
}

bool QuarvelAudioEngine::hasValidTestResults() const
{
    return pending != Pending::Test
           && testThread != nullptr
           && ! testThread->isThreadRunning()
           && testThread->getResultCode() == 0;
}

void QuarvelAudioEngine::startTests(Speaker speaker)
{
    juce::Logger::writeToLog("Engine: starting test thread.");

    // Only one worker may drive the sound card. A request that comes while one still plays
    // starts as soon as that one has ended; its "finishMeasure" is then not passed on, so
    // whoever waits sees exactly one end, that of the run it asked for.
    if (workerBusy())
    {
        pending = Pending::Test;
        pendingSpeaker = speaker;
        return;
    }

    launchTestThread(speaker);
}

void QuarvelAudioEngine::startLevelTests()
{
    juce::Logger::writeToLog("Engine: starting level test thread.");

    if (workerBusy())
    {
        if (pending == Pending::None)
            pending = Pending::Level;
        return;
    }

    launchLevelThread();
}

void QuarvelAudioEngine::launchTestThread(Speaker speaker)
{
    if (testThread != nullptr)
        retireWorker(testThread, this, true);

    if (levelThread != nullptr && levelThread->isThreadRunning())
        retireWorker(levelThread, this, true);

    workerFinishing = false;
    testThread = std::make_unique<AudioTestingThread>(testResults, speaker);
    testThread->addActionListener(this);
    testThread->startThread();

    juce::Logger::writeToLog("Engine: tests started.");
}

void QuarvelAudioEngine::launchLevelThread()
{
    if (levelThread != nullptr)
        retireWorker(levelThread, this, true);

    if (testThread != nullptr && testThread->isThreadRunning())
        askToStopAndWait(*testThread, kStopTimeoutMs);

    workerFinishing = false;
    levelThread = std::make_unique<LevelTestingThread>();
    levelThread->addActionListener(this);
    levelThread->startThread();

    juce::Logger::writeToLog("Engine: level tests started.");
}

void QuarvelAudioEngine::launchPending()
{
    const auto what = pending;
    pending = Pending::None;

    if (what == Pending::Test)
        launchTestThread(pendingSpeaker);
    else if (what == Pending::Level)
        launchLevelThread();
}

SpeakerSetting* QuarvelAudioEngine::getTestResults()
{
    return isTesting() ? nullptr : &testResults;
}

const juce::Array<float>& QuarvelAudioEngine::getMeasuredFreqs() const
{
    if (measuredFreqs.isEmpty())
    {
        measuredFreqs.ensureStorageAllocated(kSpectrumSize);
        for (int i = 0; i < kSpectrumSize; ++i)
            measuredFreqs.add((static_cast<float>(i) * 44100.0f) / 16384.0f);
    }
    return measuredFreqs;
}

juce::Array<float> QuarvelAudioEngine::getSimulatedEQCurve(int frequency, int q, int gain,
                                                           juce::Array<float>& curveFrequencies) const
{
    EqCurveCalculator calculator;
    std::unique_ptr<float[]> scratch(new float[kSpectrumSize]);
    float binWidth = 0.0f;

    juce::Array<float> result;
    if (calculator.GetCurve(CMeasureAudio::Rate8000,
                            CMeasureAudio::Size16384,
                            scratch.get(), frequency, q, gain, binWidth))
    {
        result.addArray(scratch.get(), kSpectrumSize);

        curveFrequencies.clearQuick();
        curveFrequencies.ensureStorageAllocated(result.size());
        for (int i = 0; i < result.size(); ++i)
            curveFrequencies.add(binWidth * static_cast<float>(i));
    }
    return result;
}

void QuarvelAudioEngine::actionListenerCallback(const juce::String& message)
{
    if (message == sFinishAudio)
    {
        workerFinishing = true;

        if (testThread != nullptr)
        {
            juce::Logger::writeToLog("Engine: stopping test thread.");
            // The measurement has sent its last message and is returning (or ended long ago).
            askToStopAndWait(*testThread, kStopTimeoutMs);
        }

        if (pending != Pending::None)
        {
            // The queued run takes over from the one that just ended, and this end is not
            // passed on (see startTests).
            launchPending();
            return;
        }
    }

    sendActionMessage(message);
}
