// The wizard's transition table, the noise switch on StepFive and the measurement on StepSix,
// driven through the real screens with JUCE's message loop running.
#include <gtest/gtest.h>

#include "MessageLoop.h"
#include "audio/QuarvelAudioEngine.h"
#include "app/QuarvelStateMachine.h"
#include "screens/StepFive.h"
#include "screens/StepSix.h"

#include <cstdlib>

namespace
{
#ifndef _WIN32
// These tests need the engine's runs to end, not to be heard. Point JACK at a server that does not
// exist so that, even with the loopback rig up, a run finds no device and ends at once, and the
// rig stays free for the tests that measure through it.
const bool keptOffTheRig = [] {
    setenv("JACK_DEFAULT_SERVER", "quarvel-statemachine-test-no-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    return true;
}();
#endif

/** Records what a broadcaster sends. */
struct MessageRecorder : juce::ActionListener
{
    juce::StringArray messages;
    void actionListenerCallback(const juce::String& message) override { messages.add(message); }
    int count(const juce::String& text) const
    {
        int n = 0;
        for (auto& m : messages)
            n += (m == text) ? 1 : 0;
        return n;
    }
};

/** Keeps the log lines written while it is installed (worker threads write too). */
struct LogRecorder : juce::Logger
{
    LogRecorder() { juce::Logger::setCurrentLogger(this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override
    {
        const juce::ScopedLock sl(lock);
        lines.add(message);
    }
    int count(const juce::String& text) const
    {
        const juce::ScopedLock sl(lock);
        int n = 0;
        for (auto& l : lines)
            n += (l == text) ? 1 : 0;
        return n;
    }
    juce::CriticalSection lock;
    juce::StringArray lines;
};

const juce::String levelStartLine("Engine: starting level test thread.");

class QuarvelStateMachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        machine = std::make_unique<QuarvelStateMachine>();
        machine->setQuitFunction([this] { ++quitCalls; });
        machine->addActionListener(&broadcasts);
    }

    void TearDown() override
    {
        // The machine leaves the engine's listener list only on a run's end; make sure a run
        // still going cannot call back into a deleted machine, and let it finish before the next test.
        auto* engine = QuarvelAudioEngine::getInstance();
        engine->removeActionListener(machine.get());
        quarveltest::pumpUntil([engine] { return ! engine->isTesting() && ! engine->isLevelTesting(); }, 30000);
        quarveltest::pumpFor(50);
        machine->removeActionListener(&broadcasts);
        machine.reset();
    }

    /** Walks forward to the given state and forgets the broadcasts on the way. */
    void goTo(int target)
    {
        while (machine->getState() < target)
            machine->handleStateAction(Next);
        ASSERT_EQ(machine->getState(), target);
        quarveltest::pumpFor(30);
        broadcasts.messages.clear();
    }

    int stateChangedCount() const { return broadcasts.count(QuarvelStateMachine::sStateChangedMessage); }

    std::unique_ptr<QuarvelStateMachine> machine;
    MessageRecorder broadcasts;
    int quitCalls = 0;
};

const char* const screenNames[] = { "Splash Screen", "Room Setup", "Speaker Height", "Room Analysis",
                                    "Step Four", "Step Five", "Step Six" };

struct Transition
{
    int from;
    StateAction action;
    int to;
};

// Every pair of state and action except the two that start audio work (Measure in 5 and 6)
// and Next on the last screen (quits), which have tests of their own.
const Transition transitionTable[] = {
    { 0, Next, 1 }, { 0, Back, 0 }, { 0, Measure, 0 },
    { 1, Next, 2 }, { 1, Back, 0 }, { 1, Measure, 1 },
    { 2, Next, 3 }, { 2, Back, 1 }, { 2, Measure, 2 },
    { 3, Next, 4 }, { 3, Back, 2 }, { 3, Measure, 3 },
    { 4, Next, 5 }, { 4, Back, 3 }, { 4, Measure, 4 },
    { 5, Next, 6 }, { 5, Back, 4 },
    { 6, Back, 5 },
};
} // namespace

TEST_F(QuarvelStateMachineTest, StartsOnTheSplashScreenWithEveryScreenBuiltAndSized)
{
    EXPECT_EQ(machine->getState(), 0);
    EXPECT_EQ(machine->activeComponent(), (juce::Component*) machine->getSplashScreen());

    juce::Array<juce::Component*> seen;
    for (int s = 0; s < 7; ++s)
    {
        auto* screen = machine->activeComponent();
        ASSERT_NE(screen, nullptr) << "state " << s;
        EXPECT_FALSE(seen.contains(screen)) << "state " << s;
        seen.add(screen);
        EXPECT_EQ(screen->getWidth(), 1000) << screenNames[s];
        EXPECT_EQ(screen->getHeight(), 750) << screenNames[s];
        EXPECT_EQ(screen->getName(), juce::String(screenNames[s]));
        EXPECT_NE(dynamic_cast<StateDelegator*>(screen), nullptr) << screenNames[s];
        machine->handleStateAction(Next);
    }
}

TEST_F(QuarvelStateMachineTest, BuildsTheSplashScreenFirstAndEachOtherWhenNeededOrSoonAfter)
{
    // Only the first screen's pictures are decoded before the first window can show.
    EXPECT_TRUE(machine->isScreenBuilt(0));
    for (int s = 1; s < 7; ++s)
        EXPECT_FALSE(machine->isScreenBuilt(s)) << screenNames[s];

    // Next straight away builds just the screen it needs.
    machine->handleStateAction(Next);
    ASSERT_NE(machine->activeComponent(), nullptr);
    EXPECT_EQ(machine->activeComponent()->getName(), juce::String(screenNames[1]));
    EXPECT_FALSE(machine->isScreenBuilt(2));

    // The rest follow by themselves, so that a later Next finds its screen ready.
    EXPECT_TRUE(quarveltest::pumpUntil([this] {
        for (int s = 0; s < 7; ++s)
            if (! machine->isScreenBuilt(s))
                return false;
        return true;
    }, 10000));
    EXPECT_EQ(machine->getState(), 1);
}

TEST(QuarvelStateMachineTable, TransitionTable)
{
    for (const auto& t : transitionTable)
    {
        SCOPED_TRACE(testing::Message() << "state " << t.from << ", action " << (int) t.action);
        QuarvelStateMachine machine;
        int quitCalls = 0;
        machine.setQuitFunction([&quitCalls] { ++quitCalls; });
        while (machine.getState() < t.from)
            machine.handleStateAction(Next);
        ASSERT_EQ(machine.getState(), t.from);
        quarveltest::pumpFor(20);

        MessageRecorder broadcasts;
        machine.addActionListener(&broadcasts);
        machine.handleStateAction(t.action);
        EXPECT_EQ(machine.getState(), t.to);
        ASSERT_NE(machine.activeComponent(), nullptr);
        EXPECT_EQ(machine.activeComponent()->getName(), juce::String(screenNames[t.to]));
        quarveltest::pumpFor(40);
        machine.removeActionListener(&broadcasts);

        const juce::StringArray expected = t.to != t.from ? juce::StringArray(QuarvelStateMachine::sStateChangedMessage)
                                                          : juce::StringArray();
        EXPECT_EQ(broadcasts.messages, expected);
        EXPECT_EQ(quitCalls, 0);
    }
}

TEST_F(QuarvelStateMachineTest, ScreensForwardTheirButtonsToTheMachine)
{
    // A real Back click on the room analysis screen goes through the screen's StateDelegator.
    goTo(3);
    auto* screen = dynamic_cast<StateDelegator*>(machine->activeComponent());
    ASSERT_NE(screen, nullptr);
    screen->delegateAction(Back);
    EXPECT_EQ(machine->getState(), 2);
    EXPECT_TRUE(quarveltest::pumpUntil([this] { return stateChangedCount() == 1; }, 2000));
}

TEST_F(QuarvelStateMachineTest, NextOnTheLastScreenQuitsWithoutABroadcast)
{
    goTo(6);
    machine->handleStateAction(Next);
    quarveltest::pumpFor(40);
    EXPECT_EQ(quitCalls, 1);
    EXPECT_EQ(machine->getState(), 6);
    EXPECT_EQ(stateChangedCount(), 0);
}

TEST_F(QuarvelStateMachineTest, NoiseRunsBackToBackUntilSwitchedOffAndOnlyThenUnlocksNavigation)
{
    LogRecorder log;
    goTo(5);
    auto* five = machine->getStepFive();

    machine->handleStateAction(Measure);
    EXPECT_TRUE(five->isPlayingNoise());
    EXPECT_TRUE(machine->isNoiseRunPending());
    EXPECT_FALSE(five->getNextButton()->isEnabled());
    EXPECT_FALSE(five->getBackButton()->isEnabled());
    EXPECT_EQ(log.count(levelStartLine), 1);
    EXPECT_EQ(machine->getState(), 5);

    // The end of a run while the noise is on starts the next one at once.
    machine->actionListenerCallback(QuarvelAudioEngine::sFinishAudio);
    EXPECT_EQ(log.count(levelStartLine), 2);
    EXPECT_TRUE(machine->isNoiseRunPending());
    EXPECT_FALSE(five->getNextButton()->isEnabled());

    // Switching off only clears the flag: the run plays on, navigation stays locked.
    machine->handleStateAction(Measure);
    EXPECT_FALSE(five->isPlayingNoise());
    EXPECT_FALSE(five->getNextButton()->isEnabled());
    EXPECT_FALSE(five->getBackButton()->isEnabled());
    EXPECT_EQ(log.count(levelStartLine), 2);

    // Progress texts are not the end of a run.
    machine->actionListenerCallback(QuarvelAudioEngine::sMeasureNoise);
    EXPECT_TRUE(machine->isNoiseRunPending());
    EXPECT_FALSE(five->getNextButton()->isEnabled());

    machine->actionListenerCallback(QuarvelAudioEngine::sFinishAudio);
    EXPECT_FALSE(machine->isNoiseRunPending());
    EXPECT_FALSE(five->isPlayingNoise());
    EXPECT_TRUE(five->getNextButton()->isEnabled());
    EXPECT_TRUE(five->getBackButton()->isEnabled());
    EXPECT_EQ(log.count(levelStartLine), 2);

    quarveltest::pumpFor(30);
    EXPECT_EQ(stateChangedCount(), 0);
}

TEST_F(QuarvelStateMachineTest, SwitchingTheNoiseBackOnDuringTheLastRunContinuesThatRun)
{
    LogRecorder log;
    goTo(5);
    auto* five = machine->getStepFive();

    machine->handleStateAction(Measure); // on
    machine->handleStateAction(Measure); // off, the run still plays
    machine->handleStateAction(Measure); // on again before that run has ended
    EXPECT_TRUE(five->isPlayingNoise());
    EXPECT_TRUE(machine->isNoiseRunPending());
    EXPECT_EQ(log.count(levelStartLine), 1) << "no second run next to the one still playing";
    EXPECT_FALSE(five->getNextButton()->isEnabled());
    EXPECT_FALSE(five->getBackButton()->isEnabled());

    // That run's end carries on as if the noise had never been off.
    machine->actionListenerCallback(QuarvelAudioEngine::sFinishAudio);
    EXPECT_EQ(log.count(levelStartLine), 2);
    EXPECT_TRUE(five->isPlayingNoise());
    EXPECT_FALSE(five->getNextButton()->isEnabled());

    machine->handleStateAction(Measure); // off
    machine->actionListenerCallback(QuarvelAudioEngine::sFinishAudio);
    EXPECT_FALSE(five->isPlayingNoise());
    EXPECT_TRUE(five->getNextButton()->isEnabled());
    EXPECT_EQ(log.count(levelStartLine), 2);
}

TEST_F(QuarvelStateMachineTest, ARealNoiseRunEndsThroughTheEngine)
{
    // JACK points at no server here (see above), so the run finds no device and fails at once;
    // its "finishMeasure" must still come back through the engine and end the noise.
    goTo(5);
    auto* five = machine->getStepFive();
    MessageRecorder engineMessages;
    QuarvelAudioEngine::getInstance()->addActionListener(&engineMessages);

    machine->handleStateAction(Measure);
    machine->handleStateAction(Measure);
    ASSERT_FALSE(five->getNextButton()->isEnabled());

    EXPECT_TRUE(quarveltest::pumpUntil([this] { return ! machine->isNoiseRunPending(); }, 30000));
    EXPECT_TRUE(five->getNextButton()->isEnabled());
    EXPECT_TRUE(five->getBackButton()->isEnabled());
    EXPECT_FALSE(five->isPlayingNoise());

    quarveltest::pumpFor(50);
    QuarvelAudioEngine::getInstance()->removeActionListener(&engineMessages);
    EXPECT_EQ(engineMessages.count(QuarvelAudioEngine::sFinishAudio), 1);
    EXPECT_EQ(engineMessages.count(QuarvelAudioEngine::sMeasureNoise), 1);
}

// A run asked for on one screen while the other screen's run still goes on waits behind it in
// the engine. Each run's end must reach the screen that started it: neither screen may stay
// locked, whichever order the runs were asked in.
TEST_F(QuarvelStateMachineTest, RunsOfBothScreensEachUnlockTheirScreen)
{
    struct Case
    {
        const char* what;
        bool measurementFirst;
    };
    const Case cases[] = {
        { "noise asked for while a measurement goes on", true },
        { "measurement asked for while the noise plays", false },
    };
    auto* five = machine->getStepFive();
    auto* six = machine->getStepSix();
    auto* engine = QuarvelAudioEngine::getInstance();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MessageRecorder engineMessages;
        engine->addActionListener(&engineMessages);

        // No message is handled in between, so the second run is asked for while the first
        // still counts as going on, even though without a device it fails at once.
        if (c.measurementFirst)
        {
            goTo(6);
            machine->handleStateAction(Measure);
            machine->handleStateAction(Back);
            machine->handleStateAction(Measure); // noise on
            machine->handleStateAction(Measure); // and off again: this run is the last
        }
        else
        {
            goTo(5);
            machine->handleStateAction(Measure); // noise on
            machine->handleStateAction(Measure); // and off again
            machine->handleStateAction(Next);
            machine->handleStateAction(Measure);
        }
        EXPECT_TRUE(machine->isNoiseRunPending());
        EXPECT_TRUE(machine->isMeasurementPending());
        EXPECT_FALSE(six->getMeasureButton()->isEnabled());
        EXPECT_FALSE(five->getNextButton()->isEnabled());

        EXPECT_TRUE(quarveltest::pumpUntil([&] { return ! machine->isNoiseRunPending() && ! machine->isMeasurementPending(); },
                                           30000));
        quarveltest::pumpFor(50);
        engine->removeActionListener(&engineMessages);

        EXPECT_TRUE(six->getMeasureButton()->isEnabled()) << "the results screen stays locked";
        EXPECT_TRUE(six->getBackButton()->isEnabled());
        EXPECT_TRUE(five->getNextButton()->isEnabled()) << "the noise screen stays locked";
        EXPECT_TRUE(five->getBackButton()->isEnabled());
        EXPECT_FALSE(five->isPlayingNoise());
        EXPECT_EQ(engineMessages.count(QuarvelAudioEngine::sFinishAudio), 2);
        EXPECT_EQ(engineMessages.count(QuarvelAudioEngine::sMeasureNoise), 1);
        EXPECT_FALSE(engine->isTesting());
        EXPECT_FALSE(engine->isLevelTesting());

        while (machine->getState() > 0)
            machine->handleStateAction(Back);
    }
}

// Measure pressed again on the results screen while its measurement still goes on (the screen
// left and entered again) starts no second one; the screen waits for the one going on.
TEST_F(QuarvelStateMachineTest, MeasureDuringAMeasurementWaitsForIt)
{
    LogRecorder log;
    goTo(6);
    auto* six = machine->getStepSix();
    machine->handleStateAction(Measure);
    machine->handleStateAction(Measure);
    EXPECT_EQ(log.count("Engine: starting test thread."), 1);
    EXPECT_FALSE(six->getMeasureButton()->isEnabled());

    machine->actionListenerCallback(QuarvelAudioEngine::sFinishAudio);
    EXPECT_FALSE(machine->isMeasurementPending());
    EXPECT_TRUE(six->getMeasureButton()->isEnabled());
}

TEST_F(QuarvelStateMachineTest, MeasureOnTheLastScreenMeasuresTheTickedSpeaker)
{
    struct Case
    {
        bool left, right;
        juce::String expected;
    };
    const Case cases[] = {
        { true, false, QuarvelAudioEngine::sMeasureLeftAudio },
        { false, true, QuarvelAudioEngine::sMeasureRightAudio },
        { false, false, QuarvelAudioEngine::sMeasureBothAudio },
    };

    goTo(6);
    auto* six = machine->getStepSix();
    auto* engine = QuarvelAudioEngine::getInstance();

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected + (c.left ? " left" : "") + (c.right ? " right" : ""));
        six->getLeftCheckbox()->setToggleState(c.left, juce::dontSendNotification);
        six->getRightCheckbox()->setToggleState(c.right, juce::dontSendNotification);
        six->getBothCheckbox()->setToggleState(false, juce::dontSendNotification);
        ASSERT_EQ(six->getIsCheckingLeft(), c.left);
        ASSERT_EQ(six->getIsCheckingRight(), c.right);

        MessageRecorder engineMessages;
        engine->addActionListener(&engineMessages);

        machine->handleStateAction(Measure);
        EXPECT_EQ(machine->getState(), 6);
        EXPECT_FALSE(six->getMeasureButton()->isEnabled()) << "the screen is locked while measuring";

        // The measurement ends with "finishMeasure" (a failed one too), which unlocks the screen.
        EXPECT_TRUE(quarveltest::pumpUntil([&] { return six->getMeasureButton()->isEnabled(); }, 60000));
        quarveltest::pumpFor(50);
        engine->removeActionListener(&engineMessages);

        EXPECT_EQ(engineMessages.count(c.expected), 1);
        EXPECT_EQ(engineMessages.count(QuarvelAudioEngine::sFinishAudio), 1);
        EXPECT_EQ(stateChangedCount(), 0);
    }
}

TEST_F(QuarvelStateMachineTest, AnEndOfRunOnAnotherScreenOnlyUnregisters)
{
    goTo(3);
    machine->actionListenerCallback(QuarvelAudioEngine::sFinishAudio);
    EXPECT_EQ(machine->getState(), 3);
    EXPECT_FALSE(machine->getStepFive()->isPlayingNoise());
    quarveltest::pumpFor(30);
    EXPECT_EQ(stateChangedCount(), 0);
}
