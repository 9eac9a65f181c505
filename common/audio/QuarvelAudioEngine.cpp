#include "audio/QuarvelAudioEngine.h"

#include <memory>

#include "audio/AudioTestingThread.h"
#include "EqCurveCalculator.h"
#include "audio/HeldNoiseWorker.h"
#include "audio/LevelTestingThread.h"
#include "MeasureAudio.h"

const juce::String QuarvelAudioEngine::sMeasureLeftAudio("MEASURING LEFT SPEAKER...");
const juce::String QuarvelAudioEngine::sMeasureRightAudio("MEASURING RIGHT SPEAKER...");
const juce::String QuarvelAudioEngine::sMeasureBothAudio("MEASURE BOTH SPEAKERS...");
const juce::String QuarvelAudioEngine::sMeasureNoise("MEASURING OUTPUT LEVEL...");
const juce::String QuarvelAudioEngine::sFinishAudio("finishMeasure");

namespace
{
QuarvelAudioEngine* s_engineInstance = nullptr;

constexpr int kSpectrumSize = static_cast<int>(SMeasurementGrid::kTransformSize);
constexpr int kShutdownPollMs = 100;
constexpr int kShutdownMaxPasses = 50;
// A worker let go of stops its stream and leaves within a few tenths of a second.
constexpr int kCollectNoiseMs = 1000;

// Bounded wait at shut-down: a worker asked to exit kills its audio process within a few
// hundredths of a second and returns.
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

QuarvelAudioEngine::QuarvelAudioEngine() : heldNoise(std::make_shared<HeldNoiseWorker>())
{
}

QuarvelAudioEngine::~QuarvelAudioEngine()
{
    noiseCollector.stopTimer();
    // A queued run never starts once shut-down has begun.
    queued.clear();

    if (testThread != nullptr)
        waitForWorker(*testThread);
    if (levelThread != nullptr)
        waitForWorker(*levelThread);
    // The noise stops with the program. A run that has still not returned holds the worker and
    // kills it as it goes.
    if (levelThread == nullptr || ! levelThread->isThreadRunning())
        heldNoise->kill();

    // A worker that has still not returned is left behind (see WorkerThreadDeleter): it was
    // asked to exit and has let go of the record, and nobody listens to it any more.
    retireWorkers();

    if (s_engineInstance == this)
        s_engineInstance = nullptr;
}

bool QuarvelAudioEngine::isQueued(Run run) const
{
    for (const auto& r : queued)
        if (r.run == run)
            return true;
    return false;
}

bool QuarvelAudioEngine::isTesting() const
{
    return running == Run::Test || isQueued(Run::Test);
}

bool QuarvelAudioEngine::isLevelTesting() const
{
    return running == Run::Level || isQueued(Run::Level);
}

bool QuarvelAudioEngine::hasValidTestResults() const
{
    return resultsValid && ! isTesting();
}

void QuarvelAudioEngine::startTests(Speaker speaker)
{
    juce::Logger::writeToLog("Engine: starting test thread.");
    request({ Run::Test, speaker });
}

void QuarvelAudioEngine::startNextPosition(Speaker speaker)
{
    juce::Logger::writeToLog("Engine: starting test thread for the next position.");
    request({ Run::Test, speaker, true });
}

void QuarvelAudioEngine::startLevelTests()
{
    juce::Logger::writeToLog("Engine: starting level test thread.");
    request({ Run::Level, Both });
}

void QuarvelAudioEngine::request(Request next)
{
    // Only one worker may drive the sound card. A request that comes while a run goes on waits
    // for that run's end, which is relayed like any other.
    if (running != Run::None)
    {
        queued.push_back(next);
        return;
    }
    launch(next);
}

void QuarvelAudioEngine::launch(const Request& next)
{
    // Every earlier worker has sent its "finishMeasure" and is at most returning from run().
    retireWorkers();
    running = next.run;
    if (next.run == Run::Test)
        launchTestThread(next.speaker, next.nextPosition);
    else
        launchLevelThread();
}

void QuarvelAudioEngine::retireWorkers()
{
    if (testThread != nullptr)
    {
        testThread->removeActionListener(this);
        testThread->releaseRecord();
        testThread.reset();
    }
    if (levelThread != nullptr)
    {
        levelThread->removeActionListener(this);
        levelThread.reset();
    }
}

void QuarvelAudioEngine::launchTestThread(Speaker speaker, bool nextPosition)
{
    // The noise's worker lets go of the device before the measurement opens it.
    heldNoise->end();
    resultsValid = false;
    testThread.reset(new AudioTestingThread(testResults, speaker));
    testThread->setRoute(audioRoute);
    testThread->setMicCalibration(micCalibration);
    testThread->setSuggestionMemory(suggestionMemory[static_cast<size_t>(speaker)]);
    std::vector<SMeasuredPower> earlier;
    if (nextPosition)
    {
        earlier = positions[static_cast<size_t>(speaker)];
        if (earlier.size() >= static_cast<size_t>(kMostPositions))
            earlier.erase(earlier.begin(), earlier.end() - (kMostPositions - 1));
    }
    testThread->setEarlierPositions(earlier);
    testThread->addActionListener(this);
    if (! testThread->startThread())
    {
        // No thread, no run: its end still has to reach whoever waits for it.
        juce::Logger::writeToLog("Engine: could not start a worker thread.");
        testThread->sendActionMessage(sFinishAudio);
        return;
    }

    juce::Logger::writeToLog("Engine: tests started.");
}

void QuarvelAudioEngine::addLevelListener(LevelListener* listener)
{
    levelListeners.add(listener);
}

void QuarvelAudioEngine::removeLevelListener(LevelListener* listener)
{
    levelListeners.remove(listener);
}

void QuarvelAudioEngine::launchLevelThread()
{
    // The worker thread posts each reading and goes on; one that arrives after the engine has
    // gone is dropped. Posted in order, they all arrive before the run's "finishMeasure".
    const juce::WeakReference<QuarvelAudioEngine> self(this);
    levelThread.reset(new LevelTestingThread([self](const InputLevelReading& reading) {
        juce::MessageManager::callAsync([self, reading] {
            if (auto* engine = self.get())
                engine->levelListeners.call([&reading](LevelListener& l) { l.inputLevelArrived(reading); });
        });
    }));
    levelThread->setRoute(audioRoute);
    levelThread->setHeldWorker(heldNoise);
    levelThread->addActionListener(this);
    if (! levelThread->startThread())
    {
        juce::Logger::writeToLog("Engine: could not start a worker thread.");
        levelThread->sendActionMessage(sFinishAudio);
        return;
    }

    juce::Logger::writeToLog("Engine: level tests started.");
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
            measuredFreqs.add(static_cast<float>(i) * SMeasurementGrid::kLineSpacingHz);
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
    if (message != sFinishAudio)
    {
        sendActionMessage(message);
        return;
    }

    // The worker settled its result code and wrote the record before it sent this, so the
    // outcome is read here, not guessed from whether its thread has returned yet.
    const Run ended = running;
    running = Run::None;
    if (ended == Run::Test && testThread != nullptr)
    {
        juce::Logger::writeToLog("Engine: stopping test thread.");
        lastTestResultCode = testThread->getResultCode();
        lastTestOutcome = testThread->getOutcome();
        resultsValid = lastTestResultCode == 0;
        testThread->signalThreadShouldExit();
        if (resultsValid && testResults.speaker() >= Left && testResults.speaker() <= Both)
        {
            suggestionMemory[static_cast<size_t>(testResults.speaker())] = testThread->getSuggestionMemory();
            positions[static_cast<size_t>(testResults.speaker())] = testThread->getPositions();
        }
    }

    sendActionMessage(message);

    if (! queued.empty())
    {
        const Request next = queued.front();
        queued.pop_front();
        launch(next);
    }

    // Whoever keeps the noise on asks for the next run as this end reaches them; the check
    // comes after they have all heard it.
    if (ended == Run::Level)
    {
        const juce::WeakReference<QuarvelAudioEngine> self(this);
        juce::MessageManager::callAsync([self] {
            if (auto* engine = self.get())
                engine->letNoiseGoUnlessContinued();
        });
    }
}

void QuarvelAudioEngine::letNoiseGoUnlessContinued()
{
    if (isLevelTesting())
        return;
    heldNoise->letGo();
    // Once it has stopped its stream and left, nothing of it is kept. The engine's own timer,
    // not a free-standing one: one still pending when the engine goes would never be freed.
    noiseCollector.startTimer(kCollectNoiseMs);
}

void QuarvelAudioEngine::NoiseCollector::timerCallback()
{
    stopTimer();
    if (! engine.isLevelTesting())
        engine.heldNoise->collect();
}
