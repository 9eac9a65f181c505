// No sound server at all: a measurement fails with result code 1 and still ends with
// "finishMeasure"; on the noise step the cycle of failing runs goes on, harmlessly, until the
// user switches the noise off; the results screen unlocks and shows no curve.
#include <dirent.h>

#include <vector>

#include <gtest/gtest.h>

#include "audio/AudioTestingThread.h"
#include "EngineTestSupport.h"
#include "FaultTestSupport.h"
#include "widgets/GraphView.h"
#include "widgets/MeasurementFailureBanner.h"
#include "look/QuarvelSkin.h"
#include "MeasureAudio.h"
#include "widgets/ProgressSlider.h"
#include "screens/StepFive.h"
#include "screens/StepSix.h"

using quarveltest::CollectingLogger;
using quarveltest::joined;
using quarveltest::pumpFor;
using quarveltest::pumpUntil;

namespace
{
int countEntries(const char* folder)
{
    int n = 0;
    if (DIR* d = opendir(folder))
    {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

int threadCount() { return countEntries("/proc/self/task"); }
int fdCount() { return countEntries("/proc/self/fd"); }

class NoServerTest : public quarveltest::WizardFixture
{
protected:
    void SetUp() override
    {
        quarveltest::useNoSoundServer();
        WizardFixture::SetUp();
        QuarvelAudioEngine::getInstance()->addActionListener(&relayed);
    }

    void TearDown() override
    {
        QuarvelAudioEngine::getInstance()->removeActionListener(&relayed);
        WizardFixture::TearDown();
    }

    int relayedCount(const juce::String& text) const
    {
        int n = 0;
        for (const auto& m : relayed.messages)
            n += m == text ? 1 : 0;
        return n;
    }

    // Switches the noise on, lets the cycle of failing runs go on for `ms`, checking that
    // navigation stays locked, then switches it off and waits for the last run to end.
    void noiseOnFor(int ms)
    {
        auto* five = machine->getStepFive();
        five->getNoiseButton()->triggerClick();
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        while (juce::Time::getMillisecondCounter() < end)
        {
            pumpFor(50);
            ASSERT_FALSE(five->getNextButton()->isEnabled()) << "Next usable while the noise is on";
            ASSERT_FALSE(five->getBackButton()->isEnabled()) << "Back usable while the noise is on";
            ASSERT_TRUE(five->getNoiseButton()->isEnabled());
            ASSERT_EQ(machine->getState(), 5);
        }
        five->getNoiseButton()->triggerClick();
        ASSERT_TRUE(pumpUntil([five] { return five->getNextButton()->isEnabled(); }, 15000))
            << "the noise did not stop after it was switched off";
        EXPECT_TRUE(five->getBackButton()->isEnabled());
        EXPECT_FALSE(five->isPlayingNoise());
        EXPECT_FALSE(machine->isNoiseRunPending());
    }

    CollectingLogger logger;
    quarveltest::MessageRecorder relayed;
};
} // namespace

TEST_F(NoServerTest, MeasurementFailsWithCodeOneAndStillFinishes)
{
    std::vector<float> marker(16384, 0.75f);
    SpeakerSetting record;
    record.setSettings(4, 5, 6, marker.data());

    quarveltest::MessageRecorder sent;
    AudioTestingThread thread(record, QuarvelAudioEngine::Right);
    thread.addActionListener(&sent);
    const auto t0 = juce::Time::getMillisecondCounter();
    thread.startThread();
    ASSERT_TRUE(thread.waitForThreadToExit(20000)) << "the measurement did not end without a server";
    const auto took = juce::Time::getMillisecondCounter() - t0;
    pumpUntil([&] { return sent.finishes > 0; }, 2000);
    thread.removeActionListener(&sent);

    EXPECT_EQ(thread.getResultCode(), 1);
    EXPECT_LT(took, 10000u);
    EXPECT_EQ(joined(sent.messages), joined({ "MEASURING RIGHT SPEAKER...", "finishMeasure" }));
    std::vector<float> now(16384);
    record.getFFTData(now.data());
    EXPECT_EQ(now, marker);
    EXPECT_EQ(record.frequency(), 4);
}

TEST_F(NoServerTest, NoiseCycleKeepsRunningUntilSwitchedOffAndLeavesNothingBehind)
{
    goTo(5);

    // The first cycle brings up whatever the process keeps for good (timers, the audio library's
    // own threads); the second must end with nothing more than the first left behind.
    noiseOnFor(3000);
    const int runsFirst = relayedCount(QuarvelAudioEngine::sMeasureNoise);
    EXPECT_GE(runsFirst, 2) << "the noise cycle stopped by itself: " << joined(logger.lines());
    EXPECT_EQ(relayedCount(QuarvelAudioEngine::sFinishAudio), runsFirst);
    pumpFor(300);
    const int threadsAfterFirst = threadCount();
    const int fdsAfterFirst = fdCount();

    noiseOnFor(3000);
    const int runs = relayedCount(QuarvelAudioEngine::sMeasureNoise);
    EXPECT_GE(runs - runsFirst, 2);
    pumpFor(1000);
    EXPECT_EQ(relayedCount(QuarvelAudioEngine::sMeasureNoise), runs) << "a run started after the noise was off";
    EXPECT_EQ(relayedCount(QuarvelAudioEngine::sFinishAudio), runs);
    EXPECT_FALSE(QuarvelAudioEngine::getInstance()->isLevelTesting());
    // A thread of the last run may still be on its way out.
    EXPECT_TRUE(pumpUntil([&] { return threadCount() <= threadsAfterFirst; }, 3000))
        << "threads pile up over failing runs: " << threadCount() - threadsAfterFirst << " more";
    EXPECT_TRUE(pumpUntil([&] { return fdCount() <= fdsAfterFirst; }, 3000))
        << "file descriptors pile up over failing runs: " << fdCount() - fdsAfterFirst << " more";
    EXPECT_FALSE(logger.contains("Caught an exception running the level test!"));

    // The wizard is usable: on to the results screen.
    machine->handleStateAction(Next);
    EXPECT_EQ(machine->getState(), 6);
}

TEST_F(NoServerTest, ResultsScreenUnlocksAndShowsNoCurve)
{
    goTo(6);
    auto* six = machine->getStepSix();
    six->getMeasureButton()->triggerClick();
    ASSERT_TRUE(pumpUntil([six] { return ! six->getMeasureButton()->isEnabled(); }, 2000));
    ASSERT_TRUE(pumpUntil([six] { return six->getMeasureButton()->isEnabled(); }, 20000))
        << "the screen stays locked: " << joined(logger.lines());

    EXPECT_EQ(relayedCount(QuarvelAudioEngine::sFinishAudio), 1);
    EXPECT_FALSE(QuarvelAudioEngine::getInstance()->hasValidTestResults());
    EXPECT_FALSE(six->getGraphView()->shouldDrawCurve(GraphView::CurrentCurve));
    EXPECT_TRUE(six->getFinishButton()->isEnabled());
    EXPECT_TRUE(six->getBackButton()->isEnabled());
    EXPECT_FALSE(six->getLeftProgress()->isVisible());
    EXPECT_EQ(machine->getState(), 6);
    // The driver's code came through to the screen, which says what to check.
    EXPECT_EQ(QuarvelAudioEngine::getInstance()->getLastTestResultCode(), CMeasureAudio::kAudioFailed);
    EXPECT_EQ(QuarvelAudioEngine::getInstance()->getLastTestOutcome(), MeasurementOutcome::deviceMissing);
    EXPECT_TRUE(six->getFailureBanner()->isVisible());
    EXPECT_EQ(six->getFailureBanner()->getText(),
              "No audio output or input device found. Connect your audio interface and measure again.");
}

// Every way a measurement ends, as the driver and the worker report it, has its own sentence
// under the graph, and each fits on the line.
TEST_F(NoServerTest, FailureLineNamesEachCause)
{
    goTo(6);
    auto* six = machine->getStepSix();
    auto* line = six->getFailureBanner();
    using P = EDeviceProblem;
    const juce::String missing("No audio output or input device found. Connect your audio interface and measure again.");
    const juce::String refused("The audio device is busy or will not play at 44.1 kHz. Close other audio programs and measure again.");
    const juce::String channel("The audio device lacks a chosen channel. Check the channels in Audio set-up and measure again.");
    const juce::String failed("The audio device failed or was disconnected. Check its connection and measure again.");
    const juce::String broke("The measuring process stopped unexpectedly. Please measure again.");
    const juce::String noSignal("No usable signal from the microphone. Check the cable, phantom power and the input gain.");
    const juce::String other("The measurement could not be completed. Please measure again.");
    struct Case
    {
        int code;
        P problem;
        juce::String text;
    };
    const Case cases[] = {
        { CMeasureAudio::kAudioFailed, P::eMissing, missing },
        { CMeasureAudio::kAudioFailed, P::eNone, missing },       // a cause not named: as ever
        { CMeasureAudio::kAudioFailed, P::eRefused, refused },
        { CMeasureAudio::kAudioFailed, P::eNoChannel, channel },
        { CMeasureAudio::kAudioFailed, P::eFailed, failed },       // the library lost earlier in the process
        { CMeasureAudio::kStreamError, P::eFailed, failed },
        { CMeasureAudio::kCloseFailed, P::eFailed, failed },
        { QuarvelAudioEngine::kRunFailed, P::eNone, broke },      // died, hung, threw, broken reply
        { CMeasureAudio::kNoValidSpectrum, P::eNone, noSignal },
        { CMeasureAudio::kSetupFailed, P::eNone, other },
        { 2, P::eNone, other },
    };
    juce::StringArray seen;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.code) + "/" + juce::String(static_cast<int>(c.problem)));
        const auto outcome = measurementOutcome(c.code, c.problem);
        six->showMeasurementFailure(outcome);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->getText(), c.text);
        EXPECT_EQ(MeasurementFailureBanner::describe(outcome), c.text);
        // One line: it fits beside the mark at the smallest size the line may shrink to.
        EXPECT_LE(QuarvelSkin::artworkFont(10.5f).getStringWidthFloat(c.text), (float) line->getWidth() - 42.0f);
        seen.addIfNotAlreadyThere(c.text);
    }
    EXPECT_EQ(seen.size(), 7) << "each cause its own sentence";
    six->showMeasurementFailure(measurementOutcome(0));
    EXPECT_FALSE(line->isVisible());
}
