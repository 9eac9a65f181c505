/*
 * Drives the wizard: holds its seven screens, keeps the number of the current one and moves it
 * when a screen sends Next or Back. Measure leaves the screen as it is and starts or switches
 * audio on screens 5 and 6. Runs asked of the audio engine are noted in a queue, and the machine
 * listens to the engine only while that queue has entries. A finish message takes the front entry,
 * whose kind decides which screen is told.
 */
#include "QuarvelStateMachine.h"

#include <algorithm>

#include "QuarvelAudioEngine.h"
#include "QuarvelRoomAnalysisScreen.h"
#include "QuarvelSpeakerHeightScreen.h"
#include "QuarvelSplashScreen.h"
#include "RoomSetupScreen.h"
#include "StepFive.h"
#include "StepFour.h"
#include "StepSix.h"

const juce::String QuarvelStateMachine::sStateChangedMessage("StateChanged");

QuarvelStateMachine::QuarvelStateMachine()
    : quitFunction([] { juce::JUCEApplication::quit(); })
{
    // The screens live as long as the machine, so stepFive and stepSix can be told of an ended run
    // even while another screen is showing.
    splashScreen = std::make_unique<QuarvelSplashScreen>();
    splashScreen->setDelegate(this);
    roomSetupScreen = std::make_unique<RoomSetupScreen>();
    roomSetupScreen->setDelegate(this);
    speakerHeightScreen = std::make_unique<QuarvelSpeakerHeightScreen>();
    speakerHeightScreen->setDelegate(this);
    roomAnalysisScreen = std::make_unique<QuarvelRoomAnalysisScreen>();
    roomAnalysisScreen->setDelegate(this);
    stepFour = std::make_unique<StepFour>();
    stepFour->setDelegate(this);
    stepFive = std::make_unique<StepFive>();
    stepFive->setDelegate(this);
    stepSix = std::make_unique<StepSix>();
    stepSix->setDelegate(this);
}

QuarvelStateMachine::~QuarvelStateMachine() = default;

void QuarvelStateMachine::setQuitFunction(std::function<void()> newQuitFunction)
{
    quitFunction = std::move(newQuitFunction);
}

// The machine keeps ownership of the returned screen; a number outside 0 to 6 gives nullptr.
juce::Component* QuarvelStateMachine::componentForState(int s) const
{
    switch (s)
    {
        case 0: return splashScreen.get();
        case 1: return roomSetupScreen.get();
        case 2: return speakerHeightScreen.get();
        case 3: return roomAnalysisScreen.get();
        case 4: return stepFour.get();
        case 5: return stepFive.get();
        case 6: return stepSix.get();
        default: return nullptr;
    }
}

juce::Component* QuarvelStateMachine::activeComponent() const
{
    return componentForState(state);
}

void QuarvelStateMachine::handleStateAction(StateAction action)
{
    const int previousState = state;
    // Taken before the switch, since activeComponent() follows state.
    juce::Component* previousComponent = activeComponent();

    switch (action)
    {
        case Next:
            // On 6, Next leaves state alone and calls the quit function, if one is set.
            if (state >= 0 && state < 6)
                ++state;
            else if (state == 6 && quitFunction)
                quitFunction();
            break;

        case Back:
            if (state >= 1 && state <= 6)
                --state;
            break;

        case Measure:
            if (state == 5)
            {
                // Switching off makes no call to the engine: the run plays on, and noiseRunEnded()
                // starts another only if the noise is on by then.
                if (stepFive->isPlayingNoise())
                    stepFive->setIsPlayingNoise(false);
                else if (isNoiseRunPending())
                    stepFive->beginningNoise(); // the run still playing simply carries on
                else
                    testAudioLevels();
            }
            else if (state == 6)
            {
                if (isMeasurementPending())
                    stepSix->beginningAnalysis(); // the screen waits for the one still going
                else
                    startMeasurement();
            }
            break;

        default:
            break;
    }

    // Back on 0, Next on 6 and Measure change no screen, so no hook runs and no message goes out.
    if (state == previousState)
        return;

    // The old screen is left before the new one is entered, and the message goes last, so its
    // listeners find the switch complete.
    if (auto* leaving = dynamic_cast<StateDelegator*>(previousComponent))
        leaving->exitingState();

    if (auto* entering = dynamic_cast<StateDelegator*>(activeComponent()))
        entering->enteringState();

    sendActionMessage(sStateChangedMessage);
}

bool QuarvelStateMachine::isAwaiting(Run run) const
{
    return std::find(awaitedRuns.begin(), awaitedRuns.end(), run) != awaitedRuns.end();
}

bool QuarvelStateMachine::isNoiseRunPending() const
{
    return isAwaiting(Run::Noise);
}

bool QuarvelStateMachine::isMeasurementPending() const
{
    return isAwaiting(Run::Measurement);
}

void QuarvelStateMachine::awaitRun(Run run)
{
    // Registering again while another run is awaited adds nothing: the broadcaster keeps each
    // listener once, so a single removal is enough.
    awaitedRuns.push_back(run);
    QuarvelAudioEngine::getInstance()->addActionListener(this);
}

void QuarvelStateMachine::testAudioLevels()
{
    stepFive->beginningNoise();
    awaitRun(Run::Noise);
    QuarvelAudioEngine::getInstance()->startLevelTests();
}

void QuarvelStateMachine::startMeasurement()
{
    stepSix->beginningAnalysis();

    // Both applies when neither side is checked; left wins if both report true.
    QuarvelAudioEngine::Speaker speaker = QuarvelAudioEngine::Both;
    if (stepSix->getIsCheckingLeft())
        speaker = QuarvelAudioEngine::Left;
    else if (stepSix->getIsCheckingRight())
        speaker = QuarvelAudioEngine::Right;

    awaitRun(Run::Measurement);
    QuarvelAudioEngine::getInstance()->startTests(speaker);
}

void QuarvelStateMachine::noiseRunEnded()
{
    // With the noise still switched on, the next run follows at once, but only on its screen.
    if (state == 5 && stepFive->isPlayingNoise())
        testAudioLevels();
    else
        stepFive->endingNoise();
}

void QuarvelStateMachine::actionListenerCallback(const juce::String& message)
{
    // Progress messages are skipped, and so is an end nobody awaits, which keeps front() off an
    // empty queue.
    if (message != QuarvelAudioEngine::sFinishAudio || awaitedRuns.empty())
        return;

    const Run ended = awaitedRuns.front();
    awaitedRuns.pop_front();
    // Done before the end is handled, because noiseRunEnded() may start another run and register
    // this listener again.
    if (awaitedRuns.empty())
        QuarvelAudioEngine::getInstance()->removeActionListener(this);

    // A screen that started a run is unlocked by its end wherever the wizard is by then;
    // otherwise it would stay locked for good.
    if (ended == Run::Noise)
        noiseRunEnded();
    else
        stepSix->endingAnalysis();
}
