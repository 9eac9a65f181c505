// The engine without a sound server: its tables, and every failure path of a run.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "audio/QuarvelAudioEngine.h"
#include "audio/WorkerThreadDeleter.h"

using quarveltest::CollectingLogger;
using quarveltest::inOrder;
using quarveltest::joined;
using quarveltest::MessageRecorder;
using quarveltest::pumpUntil;
using quarveltest::threadLinesBetween;

namespace
{
class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No server of this name exists, so the audio library finds no default device
        // (on a machine without a sound card, which is what this binary expects).
        quarveltest::setEnv("JACK_DEFAULT_SERVER", "quarvel_no_such_server");
        quarveltest::setEnv("JACK_NO_START_SERVER", "1");
        engine = QuarvelAudioEngine::getInstance();
        engine->addActionListener(&recorder);
    }

    void TearDown() override
    {
        if (QuarvelAudioEngine::getInstance() == engine)
            engine->removeActionListener(&recorder);
        QuarvelAudioEngine::quit();
    }

    // Puts a recognisable record into the engine, as a previous measurement would have.
    void fillRecord(float value)
    {
        std::vector<float> data(16384, value);
        ASSERT_NE(engine->getTestResults(), nullptr);
        engine->getTestResults()->setSettings(7, 3, 2, data.data());
    }

    void expectRecordUntouched(float value)
    {
        SpeakerSetting* record = engine->getTestResults();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->frequency(), 7);
        EXPECT_EQ(record->q(), 3);
        EXPECT_EQ(record->gain(), 2);
        std::vector<float> data(16384);
        record->getFFTData(data.data());
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_EQ(data[i], value) << "spectrum value " << i << " changed";
    }

    CollectingLogger logger;
    MessageRecorder recorder;
    QuarvelAudioEngine* engine = nullptr;
};
} // namespace

TEST_F(EngineTest, FreshEngineIsIdleAndOne)
{
    EXPECT_EQ(QuarvelAudioEngine::getInstance(), engine);
    EXPECT_FALSE(engine->isTesting());
    EXPECT_FALSE(engine->isLevelTesting());
    EXPECT_FALSE(engine->hasValidTestResults());
    SpeakerSetting* record = engine->getTestResults();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->frequency(), 0);
    EXPECT_EQ(record->q(), 0);
    EXPECT_EQ(record->gain(), 0);
    EXPECT_EQ(record->fftDataSize(), 16384u);

    // Nothing to wait for: quitting an idle engine is immediate and leaves a new one next time.
    engine->removeActionListener(&recorder);
    const auto t0 = juce::Time::getMillisecondCounter();
    QuarvelAudioEngine::quit();
    EXPECT_LT(juce::Time::getMillisecondCounter() - t0, 200u);
    engine = QuarvelAudioEngine::getInstance();
    EXPECT_FALSE(engine->isTesting());
    engine->addActionListener(&recorder);
}

TEST_F(EngineTest, MeasuredFrequencyTable)
{
    const juce::Array<float>& freqs = engine->getMeasuredFreqs();
    ASSERT_EQ(freqs.size(), 16384);
    EXPECT_EQ(freqs[0], 0.0f);
    EXPECT_EQ(freqs[1], 2.691650390625f);
    EXPECT_EQ(freqs[8192], 22050.0f);
    // The single-precision product rounds before the division.
    EXPECT_EQ(freqs[16383], 44097.30859375f);

    const juce::Array<float>& again = engine->getMeasuredFreqs();
    EXPECT_EQ(&again, &freqs);
    EXPECT_EQ(again.size(), 16384);
}

TEST_F(EngineTest, SimulatedCurveComesWithItsOwnGrid)
{
    juce::Array<float> curveFreqs { 1.0f, 2.0f, 3.0f };
    // 100 Hz, Q position 1 (narrowest), depth position 6 (deepest).
    const juce::Array<float> curve = engine->getSimulatedEQCurve(100, 1, 6, curveFreqs);
    ASSERT_EQ(curve.size(), 16384);
    ASSERT_EQ(curveFreqs.size(), 16384);
    EXPECT_EQ(curveFreqs[0], 0.0f);
    EXPECT_EQ(curveFreqs[1], 0.48828125f);
    EXPECT_EQ(curveFreqs[16383], 16383.0f * 0.48828125f);
    EXPECT_EQ(curve[0], 0.0f);
    // Entry 205 lies at 100.1 Hz, right in the deep, narrow dip; far off it the curve is flat.
    EXPECT_NEAR(curve[205], -0.81f, 0.02f);
    EXPECT_NEAR(curve[205 + 21], -0.01f, 0.01f);
    EXPECT_NEAR(curve[16383], 0.0f, 0.001f);

    // Depth and Q land on the right knobs: the shallowest depth dips only 1.5 dB.
    juce::Array<float> otherFreqs;
    const juce::Array<float> shallow = engine->getSimulatedEQCurve(100, 6, 1, otherFreqs);
    ASSERT_EQ(shallow.size(), 16384);
    float lowest = 0.0f;
    for (float v : shallow)
        lowest = juce::jmin(lowest, v);
    EXPECT_NEAR(lowest, -0.075f, 0.002f);
}

// Without a device every run fails fast; each must still end with "finishMeasure" and leave the
// previous result alone.
TEST_F(EngineTest, FailedMeasurementsKeepTheRecordAndStillFinish)
{
    struct Case
    {
        QuarvelAudioEngine::Speaker speaker;
        const char* startMessage;
    };
    const Case cases[] = {
        { QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER..." },
        { QuarvelAudioEngine::Right, "MEASURING RIGHT SPEAKER..." },
        { QuarvelAudioEngine::Both, "MEASURE BOTH SPEAKERS..." },
    };

    fillRecord(0.5f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startMessage);
        recorder.messages.clear();
        recorder.finishes = 0;

        engine->startTests(c.speaker);
        EXPECT_TRUE(engine->isTesting());
        EXPECT_EQ(engine->getTestResults(), nullptr);
        EXPECT_FALSE(engine->hasValidTestResults());

        ASSERT_TRUE(pumpUntil([&] { return recorder.finishes > 0; }, 20000)) << joined(logger.lines());
        if (engine->hasValidTestResults())
            GTEST_SKIP() << "a working sound device is present; the failure path cannot be forced here";

        EXPECT_EQ(joined(recorder.messages), joined({ c.startMessage, "finishMeasure" }));
        EXPECT_FALSE(engine->isTesting());
        EXPECT_FALSE(engine->hasValidTestResults());
        expectRecordUntouched(0.5f);
    }

    // The last run's own lines, in order and without the record write.
    const auto lines = logger.lines();
    EXPECT_EQ(joined(threadLinesBetween(lines, "AudioTestingThread running...", "Engine: stopping test thread.")),
              joined({ "Beginning measurement.", "measurement completed.", "Freeing buffers.", "Finishing test." }));
    EXPECT_FALSE(lines.contains("Setting settings with test results."));
    EXPECT_TRUE(inOrder(lines, { "Engine: starting test thread.", "AudioTestingThread created...", "Engine: tests started.",
                                 "Finishing test.", "Engine: stopping test thread.",
                                 // the next measurement replaces the finished thread
                                 "Engine: starting test thread.", "AudioTestingThread destroyed...",
                                 "AudioTestingThread created..." }));

    // A pumped message loop after the end brings nothing more.
    quarveltest::pumpFor(300);
    EXPECT_EQ(recorder.finishes, 1);
}

TEST_F(EngineTest, FailedNoiseRunStillFinishesAndTouchesNoResult)
{
    fillRecord(-0.25f);

    engine->startLevelTests();
    EXPECT_TRUE(engine->isLevelTesting());
    EXPECT_FALSE(engine->isTesting());
    ASSERT_NE(engine->getTestResults(), nullptr);

    ASSERT_TRUE(pumpUntil([&] { return recorder.finishes > 0; }, 20000)) << joined(logger.lines());
    EXPECT_EQ(joined(recorder.messages), joined({ "MEASURING OUTPUT LEVEL...", "finishMeasure" }));
    EXPECT_FALSE(engine->isTesting());
    EXPECT_FALSE(engine->hasValidTestResults());
    expectRecordUntouched(-0.25f);

    engine->removeActionListener(&recorder);
    QuarvelAudioEngine::quit();

    const auto lines = logger.lines();
    EXPECT_TRUE(inOrder(lines, { "Engine: starting level test thread.", "LevelTestingThread created...",
                                 "Engine: level tests started.", "LevelTestingThread destroyed..." }));
    EXPECT_EQ(joined(threadLinesBetween(lines, "LevelTestingThread created...", "LevelTestingThread destroyed...")),
              joined({ "LevelTestingThread running...", "Constructed leveltest, about to blast pink noise." }));
    // No measurement thread exists, so a noise run's end stops none.
    EXPECT_FALSE(lines.contains("Engine: stopping test thread."));
    EXPECT_FALSE(lines.contains("Caught an exception running the level test!"));
}

// Runs asked for while one goes on play one after another, in the order asked, and every one
// of them ends with its own "finishMeasure"; at each end the engine already tells what is left.
TEST_F(EngineTest, QueuedRunsEachEndInTurn)
{
    struct Ask
    {
        bool measurement;
        QuarvelAudioEngine::Speaker speaker;
        const char* startMessage;
    };
    const Ask left { true, QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER..." };
    const Ask right { true, QuarvelAudioEngine::Right, "MEASURING RIGHT SPEAKER..." };
    const Ask noise { false, QuarvelAudioEngine::Both, "MEASURING OUTPUT LEVEL..." };
    const std::vector<std::vector<Ask>> sequences = {
        { left, noise },          // noise behind a measurement
        { noise, right },         // a measurement behind noise
        { noise, noise, noise },  // noise switched off and on during a run
        { right, noise, left },
    };

    // What the engine says of itself when each end is relayed.
    struct AtEachEnd : juce::ActionListener
    {
        void actionListenerCallback(const juce::String& message) override
        {
            messages.add(message);
            if (message != QuarvelAudioEngine::sFinishAudio)
                return;
            auto* e = QuarvelAudioEngine::getInstance();
            states.add(juce::String(e->isTesting() ? "T" : "-") + (e->isLevelTesting() ? "L" : "-")
                       + (e->getTestResults() != nullptr ? "R" : "-"));
        }
        juce::StringArray messages, states;
    };

    for (const auto& sequence : sequences)
    {
        AtEachEnd seen;
        engine->addActionListener(&seen);
        juce::StringArray expectedMessages, expectedStates;
        for (size_t i = 0; i < sequence.size(); ++i)
        {
            const auto& ask = sequence[i];
            if (ask.measurement)
                engine->startTests(ask.speaker);
            else
                engine->startLevelTests();
            expectedMessages.add(ask.startMessage);
            expectedMessages.add("finishMeasure");

            bool testsLeft = false, noiseLeft = false;
            for (size_t j = i + 1; j < sequence.size(); ++j)
                (sequence[j].measurement ? testsLeft : noiseLeft) = true;
            expectedStates.add(juce::String(testsLeft ? "T" : "-") + (noiseLeft ? "L" : "-") + (testsLeft ? "-" : "R"));
        }
        SCOPED_TRACE(joined(expectedMessages));

        const bool done = pumpUntil([&] { return seen.states.size() >= (int) sequence.size(); }, 30000);
        quarveltest::pumpFor(200);
        engine->removeActionListener(&seen);
        ASSERT_TRUE(done) << joined(seen.messages) << "\n" << joined(logger.lines());
        if (engine->hasValidTestResults())
            GTEST_SKIP() << "a working sound device is present; runs do not end at once here";

        EXPECT_EQ(joined(seen.messages), joined(expectedMessages));
        EXPECT_EQ(joined(seen.states), joined(expectedStates));
        EXPECT_FALSE(engine->isTesting());
        EXPECT_FALSE(engine->isLevelTesting());
    }
    EXPECT_FALSE(logger.contains("Engine: a worker thread did not end, leaving it behind."));
}

// A measurement thread slow to return after its end (a loaded machine): when "finishMeasure"
// arrives the run is over as far as the engine is concerned and its outcome can be read.
TEST_F(EngineTest, OutcomeIsSettledWhenTheEndArrives)
{
    struct AtTheEnd : juce::ActionListener
    {
        void actionListenerCallback(const juce::String& message) override
        {
            if (message != QuarvelAudioEngine::sFinishAudio)
                return;
            ++ends;
            auto* e = QuarvelAudioEngine::getInstance();
            testing = e->isTesting();
            record = e->getTestResults() != nullptr;
        }
        int ends = 0;
        bool testing = true, record = false;
    } atTheEnd;

    fillRecord(0.5f);
    engine->addActionListener(&atTheEnd);
    // Changed only while no worker process is being started from the environment.
    quarveltest::setEnv("QUARVEL_TEST_FAULTS", "worker-lingers");
    engine->startTests(QuarvelAudioEngine::Left);
    const bool ended = pumpUntil([&] { return atTheEnd.ends > 0; }, 20000);
    quarveltest::unsetEnv("QUARVEL_TEST_FAULTS");
    engine->removeActionListener(&atTheEnd);
    ASSERT_TRUE(ended) << joined(logger.lines());

    EXPECT_FALSE(atTheEnd.testing);
    EXPECT_TRUE(atTheEnd.record);
    EXPECT_FALSE(engine->hasValidTestResults());
    expectRecordUntouched(0.5f);

    // The thread really was still there: quitting waits for it.
    engine->removeActionListener(&recorder);
    const auto t0 = juce::Time::getMillisecondCounter();
    QuarvelAudioEngine::quit();
    EXPECT_GE(juce::Time::getMillisecondCounter() - t0, 700u);
    EXPECT_TRUE(inOrder(logger.lines(), { "Finishing test.", "AudioTestingThread destroyed..." }));
    engine = QuarvelAudioEngine::getInstance();
    engine->addActionListener(&recorder);
}

// Deleting a worker never waits without end: one that ignores the request to exit is left
// behind, still running, after a bounded wait; one that honours it is simply deleted.
TEST(WorkerThreadDeleterTest, DeletionIsBounded)
{
    struct Worker : juce::Thread
    {
        Worker(bool honoursExit, bool& destroyed)
            : juce::Thread("FakeWorker"), honours(honoursExit), gone(destroyed) {}
        ~Worker() override { gone = true; }
        void run() override
        {
            while (! (honours && threadShouldExit()) && ! release.wait(10))
            {
            }
        }
        const bool honours;
        bool& gone;
        juce::WaitableEvent release;
    };

    for (const bool honours : { true, false })
    {
        SCOPED_TRACE(honours ? "honours the exit request" : "ignores the exit request");
        CollectingLogger logger;
        bool destroyed = false;
        auto* raw = new Worker(honours, destroyed);
        ASSERT_TRUE(raw->startThread());
        WorkerPtr<Worker> worker(raw);

        const auto t0 = juce::Time::getMillisecondCounter();
        worker.reset();
        const auto took = juce::Time::getMillisecondCounter() - t0;

        EXPECT_LT(took, (juce::uint32) WorkerThreadDeleter::kWaitMs + 1500u);
        EXPECT_EQ(destroyed, honours);
        EXPECT_EQ(logger.contains("Engine: a worker thread did not end, leaving it behind."), ! honours);
        if (! honours)
        {
            EXPECT_GE(took, (juce::uint32) WorkerThreadDeleter::kWaitMs);
            EXPECT_TRUE(raw->isThreadRunning());
            // Left behind, it still finishes on its own.
            raw->release.signal();
            EXPECT_TRUE(raw->waitForThreadToExit(5000));
        }
    }
}
