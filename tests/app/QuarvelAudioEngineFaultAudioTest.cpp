// The wizard against a loopback sound server of its own that goes wrong: a microphone that
// delivers silence, a server that goes away or freezes in the middle of a measurement or of a
// noise run, and an audio process that aborts. Each run must end with "finishMeasure" within a
// bound, report failure, show no current curve and leave the program usable; once the server is
// back, the next measurement works.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AudioWorkerRequest.h"
#include "EngineTestSupport.h"
#include "FaultTestSupport.h"
#include "widgets/GraphView.h"
#include "MeasureAudio.h"
#include "widgets/MeasurementFailureBanner.h"
#include "SkipOrFail.h"
#include "screens/StepFive.h"
#include "screens/StepSix.h"

using quarveltest::CollectingLogger;
using quarveltest::joined;
using quarveltest::pumpFor;
using quarveltest::pumpUntil;

namespace
{
// A measurement takes 6 to 10 s on this rig, much longer under a sanitizer; the waits only bound
// a hang.
constexpr int kRunTimeoutMs = 120000;

const juce::String lostLine("Lost the sound device.");

// A measurement's bound (see AudioWorkerRequest) and the processor-time window after it, with
// room for a loaded machine.
int measurementBoundMs()
{
    AudioWorkerRequest r;
    r.durationMs = 5000;
    r.playOnly = false;
    return r.boundMs() + 1000 + 3000;
}

// Whether the audio library has ports on the server, i.e. a stream is open and playing.
bool portAudioOnServer()
{
    bool found = false;
    if (FILE* p = popen("jack_lsp 2>/dev/null", "r"))
    {
        char line[512];
        while (fgets(line, sizeof line, p) != nullptr)
            found = found || std::string(line).rfind("PortAudio:", 0) == 0;
        pclose(p);
    }
    return found;
}

// Every point of the path is a number.
bool pathIsFinite(const juce::Path& path)
{
    for (juce::Path::Iterator it(path); it.next();)
        for (float v : { it.x1, it.y1, it.x2, it.y2, it.x3, it.y3 })
            if (! std::isfinite(v))
                return false;
    return true;
}

// +20 dB at 63 Hz, one octave wide, on the left speaker.
const std::string kRoom = "--left-bell 20,63,1";

class FaultAudioTest : public quarveltest::WizardFixture
{
protected:
    void SetUp() override
    {
        if (! quarveltest::PrivateRig::available())
            QUARVEL_SKIP_OR_FAIL("needs jackd and the loopcard build target");
        rig = std::make_unique<quarveltest::PrivateRig>("fault-rig");
        // A room on the left speaker, so that a good measurement is told from any other.
        ASSERT_TRUE(rig->start(kRoom)) << "see " << rig->folder() << ".log";
        rig->use();
        WizardFixture::SetUp();
        QuarvelAudioEngine::getInstance()->addActionListener(&relayed);
    }

    void TearDown() override
    {
        unsetenv("QUARVEL_TEST_FAULTS");
        if (rig == nullptr)
            return;
        QuarvelAudioEngine::getInstance()->removeActionListener(&relayed);
        WizardFixture::TearDown();
        rig.reset();
    }

    int finishes() const { return relayed.finishes; }

    // Measure on the results screen; returns once the screen is usable again.
    void measure()
    {
        auto* six = machine->getStepSix();
        const int before = finishes();
        six->getMeasureButton()->triggerClick();
        ASSERT_TRUE(pumpUntil([six] { return ! six->getMeasureButton()->isEnabled(); }, 2000));
        ASSERT_TRUE(pumpUntil([&] { return finishes() > before && six->getMeasureButton()->isEnabled(); }, kRunTimeoutMs))
            << "the measurement did not end: " << joined(logger.lines());
        EXPECT_EQ(finishes(), before + 1);
    }

    // A good measurement of the left speaker: a valid result whose curve shows the room's bell.
    void expectGoodCurve()
    {
        auto* engine = QuarvelAudioEngine::getInstance();
        auto* graph = machine->getStepSix()->getGraphView();
        ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
        EXPECT_TRUE(graph->shouldDrawCurve(GraphView::CurrentCurve));
        EXPECT_TRUE(pathIsFinite(graph->createCurvePath(GraphView::CurrentCurve)));
        std::vector<float> spectrum(16384);
        engine->getTestResults()->getFFTData(spectrum.data());
        const auto& freqs = engine->getMeasuredFreqs();
        auto mean = [&](float lo, float hi) {
            double sum = 0.0;
            int n = 0;
            for (int i = 0; i < freqs.size(); ++i)
                if (freqs[i] >= lo && freqs[i] <= hi)
                {
                    sum += spectrum[(size_t) i];
                    ++n;
                }
            return sum / std::max(n, 1);
        };
        // dB / 20 relative to the 40-280 Hz mean: the +20 dB bell stands out by well over 6 dB.
        EXPECT_NEAR(mean(40.0f, 280.0f), 0.0, 0.05);
        EXPECT_GT(mean(58.0f, 70.0f), 0.3) << "the room's bell is not in the curve";
    }

    void expectNoCurrentCurve()
    {
        auto* graph = machine->getStepSix()->getGraphView();
        EXPECT_FALSE(QuarvelAudioEngine::getInstance()->hasValidTestResults());
        EXPECT_FALSE(graph->shouldDrawCurve(GraphView::CurrentCurve));
        EXPECT_TRUE(graph->createCurvePath(GraphView::CurrentCurve).isEmpty());
    }

    // The failed run's code and cause reached the screen, which says why under the graph.
    void expectFailureLine(int code, MeasurementOutcome outcome)
    {
        auto* line = machine->getStepSix()->getFailureBanner();
        EXPECT_EQ(QuarvelAudioEngine::getInstance()->getLastTestResultCode(), code);
        EXPECT_EQ(QuarvelAudioEngine::getInstance()->getLastTestOutcome(), outcome);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->getText(), MeasurementFailureBanner::describe(outcome));
    }

    void expectNoFailureLine()
    {
        EXPECT_FALSE(machine->getStepSix()->getFailureBanner()->isVisible());
    }

    // Waits until the run's stream plays on the server, lets it play a little, then takes the
    // server away.
    void killServerWhilePlaying(int sig)
    {
        ASSERT_TRUE(pumpUntil(portAudioOnServer, 20000)) << "no stream appeared on the server";
        pumpFor(700);
        ASSERT_TRUE(rig->killServer(sig));
    }

    std::unique_ptr<quarveltest::PrivateRig> rig;
    CollectingLogger logger;
    quarveltest::MessageRecorder relayed;
};
} // namespace

// A microphone that delivers silence: the measurement fails, the graph shows no current curve,
// and a curve held before is still drawn, with nothing but numbers in its path.
TEST_F(FaultAudioTest, SilentMicrophoneGivesNoCurve)
{
    goTo(6);
    auto* six = machine->getStepSix();
    auto* graph = six->getGraphView();

    measure();
    ASSERT_TRUE(QuarvelAudioEngine::getInstance()->hasValidTestResults()) << joined(logger.lines());
    ASSERT_TRUE(graph->shouldDrawCurve(GraphView::CurrentCurve));
    six->getHoldButton()->triggerClick();
    pumpFor(50);
    ASSERT_TRUE(graph->shouldDrawCurve(GraphView::HeldCurve));
    std::vector<float> record(16384);
    QuarvelAudioEngine::getInstance()->getTestResults()->getFFTData(record.data());

    ASSERT_TRUE(rig->setMicrophone(false));
    measure();
    expectNoCurrentCurve();
    expectFailureLine(CMeasureAudio::kNoValidSpectrum, MeasurementOutcome::noSignal);
    EXPECT_TRUE(graph->shouldDrawCurve(GraphView::HeldCurve));
    const juce::Path held = graph->createCurvePath(GraphView::HeldCurve);
    EXPECT_FALSE(held.isEmpty());
    EXPECT_TRUE(pathIsFinite(held));
    EXPECT_TRUE(pathIsFinite(graph->createCurvePath(GraphView::CurrentCurve)));
    std::vector<float> after(16384);
    QuarvelAudioEngine::getInstance()->getTestResults()->getFFTData(after.data());
    EXPECT_EQ(after, record) << "the silent run changed the result record";
    int writes = 0;
    for (const auto& line : logger.lines())
        writes += line == "Setting settings with test results." ? 1 : 0;
    EXPECT_EQ(writes, 1) << "the silent run wrote the record";

    // With the microphone back, measuring works again.
    ASSERT_TRUE(rig->setMicrophone(true));
    measure();
    EXPECT_TRUE(QuarvelAudioEngine::getInstance()->hasValidTestResults());
    expectNoFailureLine();
    EXPECT_TRUE(graph->shouldDrawCurve(GraphView::CurrentCurve));
    EXPECT_TRUE(pathIsFinite(graph->createCurvePath(GraphView::CurrentCurve)));
}

// The server crashes while a measurement plays: the run ends at once with a failure, the screen
// unlocks with no current curve but the held one, and with the server back the next
// measurement works at once (its audio process is a fresh one).
TEST_F(FaultAudioTest, ServerCrashDuringAMeasurement)
{
    goTo(6);
    auto* six = machine->getStepSix();
    auto* graph = six->getGraphView();
    measure();
    expectGoodCurve();
    six->getHoldButton()->triggerClick();
    pumpFor(50);
    const juce::Path held = graph->createCurvePath(GraphView::HeldCurve);
    ASSERT_FALSE(held.isEmpty());
    std::vector<float> record(16384);
    QuarvelAudioEngine::getInstance()->getTestResults()->getFFTData(record.data());

    six->getMeasureButton()->triggerClick();
    killServerWhilePlaying(SIGKILL);
    const auto killedAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE(pumpUntil([&] { return finishes() == 2 && six->getMeasureButton()->isEnabled(); }, 30000))
        << "no end after the server went away: " << joined(logger.lines());
    const auto endedAfter = juce::Time::getMillisecondCounter() - killedAt;
    EXPECT_LT(endedAfter, 5000u);
    expectNoCurrentCurve();
    expectFailureLine(CMeasureAudio::kStreamError, MeasurementOutcome::deviceFailed);
    EXPECT_TRUE(graph->shouldDrawCurve(GraphView::HeldCurve));
    EXPECT_EQ(graph->createCurvePath(GraphView::HeldCurve).toString(), held.toString());
    std::vector<float> after(16384);
    QuarvelAudioEngine::getInstance()->getTestResults()->getFFTData(after.data());
    EXPECT_EQ(after, record) << "the failed run changed the result record";
    EXPECT_TRUE(logger.contains(lostLine));

    // Still usable: away and back, and measure again with the server up again.
    machine->handleStateAction(Back);
    EXPECT_EQ(machine->getState(), 5);
    machine->handleStateAction(Next);
    EXPECT_EQ(machine->getState(), 6);
    ASSERT_TRUE(rig->start(kRoom));
    rig->use();   // a restarted rig may run its server under another name
    const auto t0 = juce::Time::getMillisecondCounter();
    measure();
    const auto recovered = juce::Time::getMillisecondCounter() - t0;
    expectGoodCurve();
    expectNoFailureLine();
    EXPECT_TRUE(graph->shouldDrawCurve(GraphView::HeldCurve));

    // Quitting waits for nothing.
    const auto q0 = juce::Time::getMillisecondCounter();
    QuarvelAudioEngine::getInstance()->removeActionListener(&relayed);
    QuarvelAudioEngine::quit();
    EXPECT_LT(juce::Time::getMillisecondCounter() - q0, 2000u);
    QuarvelAudioEngine::getInstance()->addActionListener(&relayed);
    RecordProperty("ended_after_kill_ms", (int) endedAfter);
    RecordProperty("next_measurement_ms", (int) recovered);
}

// The server freezes while a measurement plays: the run fails within its bound, its audio
// process is killed, and with the server woken and replaced the next measurement works.
TEST_F(FaultAudioTest, ServerFreezesDuringAMeasurement)
{
    goTo(6);
    auto* six = machine->getStepSix();
    six->getMeasureButton()->triggerClick();
    ASSERT_TRUE(pumpUntil(portAudioOnServer, 20000)) << "no stream appeared on the server";
    pumpFor(700);
    ASSERT_TRUE(rig->signalServer(SIGSTOP));
    const auto frozenAt = juce::Time::getMillisecondCounter();
    const bool ended = pumpUntil([&] { return finishes() == 1 && six->getMeasureButton()->isEnabled(); },
                                 measurementBoundMs());
    const auto endedAfter = juce::Time::getMillisecondCounter() - frozenAt;
    rig->signalServer(SIGCONT);
    ASSERT_TRUE(ended) << "no end within the bound after the server froze: " << joined(logger.lines());
    expectNoCurrentCurve();
    EXPECT_TRUE(quarveltest::audioWorkerChildren().empty());

    ASSERT_TRUE(rig->start(kRoom));
    rig->use();   // a restarted rig may run its server under another name
    const auto t0 = juce::Time::getMillisecondCounter();
    measure();
    const auto recovered = juce::Time::getMillisecondCounter() - t0;
    expectGoodCurve();
    RecordProperty("ended_after_freeze_ms", (int) endedAfter);
    RecordProperty("next_measurement_ms", (int) recovered);
}

// An audio process that aborts is one failed run with a line of its own; the program goes on
// and the next measurement works.
TEST_F(FaultAudioTest, AbortingAudioProcessFailsOnlyItsRun)
{
    goTo(6);
    setenv("QUARVEL_TEST_FAULTS", "worker-aborts", 1);
    const auto t0 = juce::Time::getMillisecondCounter();
    measure();
    const auto failedAfter = juce::Time::getMillisecondCounter() - t0;
    unsetenv("QUARVEL_TEST_FAULTS");
    expectNoCurrentCurve();
    expectFailureLine(QuarvelAudioEngine::kRunFailed, MeasurementOutcome::audioProcessBroke);
    EXPECT_TRUE(logger.contains("The audio process ended abnormally (signal 6)."));
    EXPECT_LT(failedAfter, 5000u);

    measure();
    expectNoFailureLine();
    expectGoodCurve();
    RecordProperty("failed_after_ms", (int) failedAfter);
}

// A microphone channel the interface does not have is named as such, not as a missing device,
// and the next measurement on the right channel works.
TEST_F(FaultAudioTest, MissingChannelIsToldApartFromAMissingDevice)
{
    goTo(6);
    SAudioRoute route;
    route.inputChannel = 64;
    QuarvelAudioEngine::getInstance()->setAudioRoute(route);
    measure();
    QuarvelAudioEngine::getInstance()->setAudioRoute(SAudioRoute());
    expectNoCurrentCurve();
    expectFailureLine(CMeasureAudio::kAudioFailed, MeasurementOutcome::channelMissing);
    bool named = false;
    for (const auto& l : logger.lines())
        named = named || l.contains("it cannot record channel 64.");
    EXPECT_TRUE(named) << joined(logger.lines());

    measure();
    expectNoFailureLine();
    expectGoodCurve();
}

// The server quits while the noise plays: that run ends, the noise cycle goes on with runs that
// fail at once, and switching the noise off unlocks navigation.
TEST_F(FaultAudioTest, ServerQuitsDuringANoiseRun)
{
    goTo(5);
    auto* five = machine->getStepFive();
    five->getNoiseButton()->triggerClick();
    killServerWhilePlaying(SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return finishes() >= 1; }, 30000)) << joined(logger.lines());
    EXPECT_TRUE(logger.contains(lostLine));

    // The cycle goes on while the noise is on; navigation stays locked.
    ASSERT_TRUE(pumpUntil([&] { return finishes() >= 3; }, 10000)) << joined(logger.lines());
    EXPECT_FALSE(five->getNextButton()->isEnabled());
    EXPECT_TRUE(five->isPlayingNoise());

    five->getNoiseButton()->triggerClick();
    ASSERT_TRUE(pumpUntil([five] { return five->getNextButton()->isEnabled(); }, 10000));
    EXPECT_FALSE(five->isPlayingNoise());
    EXPECT_FALSE(QuarvelAudioEngine::getInstance()->isLevelTesting());
    machine->handleStateAction(Next);
    EXPECT_EQ(machine->getState(), 6);
}

// The server freezes while the noise plays on in a worker held across its runs: the run in
// progress ends within its bound, its worker is killed, and the next run, the noise still being
// on, starts a fresh one.
TEST_F(FaultAudioTest, ServerFreezesWhileTheNoisePlaysOn)
{
    goTo(5);
    auto* five = machine->getStepFive();
    five->getNoiseButton()->triggerClick();
    // Into the second run, which the first run's worker plays on the stream it has open.
    ASSERT_TRUE(pumpUntil([&] { return finishes() >= 1; }, 20000)) << joined(logger.lines());
    pumpFor(500);
    const auto held = quarveltest::audioWorkerChildren();
    ASSERT_EQ(held.size(), 1u);

    ASSERT_TRUE(rig->signalServer(SIGSTOP));
    const auto frozenAt = juce::Time::getMillisecondCounter();
    AudioWorkerRequest noise;
    const bool ended = pumpUntil([&] { return finishes() >= 2; }, noise.boundMs() + 3000);
    const auto endedAfter = juce::Time::getMillisecondCounter() - frozenAt;
    rig->signalServer(SIGCONT);
    ASSERT_TRUE(ended) << "no end within the bound after the server froze: " << joined(logger.lines());
    EXPECT_TRUE(logger.contains("The audio process did not finish in time; stopped it."));
    RecordProperty("ended_after_freeze_ms", (int) endedAfter);

    EXPECT_TRUE(pumpUntil([&] {
        const auto now = quarveltest::audioWorkerChildren();
        return ! now.empty() && now != held;
    }, 5000)) << "the next run has no worker of its own";
    EXPECT_TRUE(five->isPlayingNoise());
    EXPECT_FALSE(five->getNextButton()->isEnabled());

    five->getNoiseButton()->triggerClick();
    ASSERT_TRUE(pumpUntil([five] { return five->getNextButton()->isEnabled(); }, noise.boundMs() + 3000));
    EXPECT_FALSE(QuarvelAudioEngine::getInstance()->isLevelTesting());
}
