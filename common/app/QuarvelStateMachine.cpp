/*
 * Steers the wizard: a state number from 0 to 6 stands for a screen, handleStateAction() moves it
 * or starts an audio run, and a timer builds the screens ahead of their use. A run's kind is
 * queued when it starts; the engine's finish message takes the oldest one off and releases the
 * screen that waits for it. An audio route from the settings, the device check or the set-up
 * dialog goes through applyAudioRoute() to the engine and to the screens built so far, while a
 * screen built later asks the engine for it.
 */
#include "app/QuarvelStateMachine.h"

#include <algorithm>

#include "AudioDeviceList.h"
#include "audio/AudioDeviceProbe.h"
#include "widgets/AudioRouteLine.h"
#include "screens/AudioSetupDialog.h"
#include "widgets/NoticeLine.h"
#include "look/PicturePreloader.h"
#include "audio/QuarvelAudioEngine.h"
#include "screens/QuarvelRoomAnalysisScreen.h"
#include "screens/QuarvelSpeakerHeightScreen.h"
#include "screens/QuarvelSplashScreen.h"
#include "screens/RoomSetupScreen.h"
#include "screens/StepFive.h"
#include "screens/StepFour.h"
#include "screens/StepSix.h"
#include "app/UserSettings.h"

const juce::String QuarvelStateMachine::sStateChangedMessage("StateChanged");

// The preloader may be null and is not owned. Just state 0's screen is built here; the timer sees
// to the others.
QuarvelStateMachine::QuarvelStateMachine(PicturePreloader* picturePreloader)
    : pictures(picturePreloader), quitFunction([] { juce::JUCEApplication::quit(); })
{
    getSplashScreen();
    startTimer(firstBuildDelayMs);
}

QuarvelStateMachine::~QuarvelStateMachine()
{
    stopTimer();
}

void QuarvelStateMachine::setQuitFunction(std::function<void()> newQuitFunction)
{
    // An empty function is allowed: Next on the last screen then does nothing.
    quitFunction = std::move(newQuitFunction);
}

// The first call creates the screen and sets its delegate; later ones return the same object,
// which stays owned by the pointer passed in. A getter that uses this can therefore set off a
// whole construction.
template <typename Screen>
Screen* QuarvelStateMachine::built(std::unique_ptr<Screen>& screen)
{
    if (screen == nullptr)
    {
        // Whatever the preloader has ready; a picture it has not reached is decoded here.
        if (pictures != nullptr)
            pictures->handOver();
        screen = std::make_unique<Screen>();
        screen->setDelegate(this);
    }
    return screen.get();
}

QuarvelSplashScreen* QuarvelStateMachine::getSplashScreen() { return built(splashScreen); }
RoomSetupScreen* QuarvelStateMachine::getRoomSetupScreen() { return built(roomSetupScreen); }
QuarvelSpeakerHeightScreen* QuarvelStateMachine::getSpeakerHeightScreen() { return built(speakerHeightScreen); }
QuarvelRoomAnalysisScreen* QuarvelStateMachine::getRoomAnalysisScreen() { return built(roomAnalysisScreen); }

// The screens that show the devices or the notice are told when they are built, too.
StepFour* QuarvelStateMachine::getStepFour()
{
    // Read before built(), which fills the pointer; afterwards a new screen could not be told from
    // an old one.
    const bool fresh = stepFour == nullptr;
    auto* screen = built(stepFour);
    if (fresh && audioNotice.isNotEmpty())
        screen->getNotice()->show(audioNotice);
    return screen;
}

StepFive* QuarvelStateMachine::getStepFive()
{
    const bool fresh = stepFive == nullptr;
    auto* screen = built(stepFive);
    // applyAudioRoute() skips a screen that does not exist yet, so a new one has to fetch the
    // current route from the engine.
    if (fresh)
        screen->getRouteLine()->setRoute(QuarvelAudioEngine::getInstance()->getAudioRoute(), micCalibrationName());
    return screen;
}

StepSix* QuarvelStateMachine::getStepSix()
{
    const bool fresh = stepSix == nullptr;
    auto* screen = built(stepSix);
    if (fresh)
    {
        const SAudioRoute route = QuarvelAudioEngine::getInstance()->getAudioRoute();
        screen->getRouteLine()->setRoute(route, micCalibrationName());
        screen->setDeviceDescription(AudioRouteLine::describe(route, micCalibrationName()));
        screen->setMicCalibrationName(micCalibrationName());
        // Its file choosers remember their folder in the same file as the devices.
        screen->setPropertiesFile(settings != nullptr ? settings->getPropertiesFile() : nullptr);
    }
    return screen;
}

juce::Component* QuarvelStateMachine::componentForState(int s)
{
    switch (s)
    {
        case 0: return getSplashScreen();
        case 1: return getRoomSetupScreen();
        case 2: return getSpeakerHeightScreen();
        case 3: return getRoomAnalysisScreen();
        case 4: return getStepFour();
        case 5: return getStepFive();
        case 6: return getStepSix();
        default: return nullptr;
    }
}

// Looks without building. Its numbers must match componentForState(): a state that stays false
// after that call would keep the timer on it for ever.
bool QuarvelStateMachine::isScreenBuilt(int s) const
{
    switch (s)
    {
        case 0: return splashScreen != nullptr;
        case 1: return roomSetupScreen != nullptr;
        case 2: return speakerHeightScreen != nullptr;
        case 3: return roomAnalysisScreen != nullptr;
        case 4: return stepFour != nullptr;
        case 5: return stepFive != nullptr;
        case 6: return stepSix != nullptr;
        default: return false;
    }
}

void QuarvelStateMachine::timerCallback()
{
    // Built once the preloader is done, a screen costs the message thread next to nothing.
    if (pictures != nullptr && ! pictures->isFinished())
    {
        pictures->continueWithTheRest();
        startTimer(buildIntervalMs);
        return;
    }

    // One screen per tick, in the order the user meets them, so the window stays responsive.
    for (int s = 0; s <= 6; ++s)
    {
        if (! isScreenBuilt(s))
        {
            // Called for its side effect. With nothing but the splash screen built, six ticks
            // build states 1 to 6 and the seventh stops the timer; a screen the user has already
            // opened is skipped.
            componentForState(s);
            startTimer(buildIntervalMs);
            return;
        }
    }
    stopTimer();
}

juce::Component* QuarvelStateMachine::activeComponent()
{
    return componentForState(state);
}

void QuarvelStateMachine::handleStateAction(StateAction action)
{
    // Noted before the switch changes state, since exitingState() must reach the screen being
    // left.
    const int previousState = state;
    juce::Component* previousComponent = activeComponent();

    switch (action)
    {
        case Next:
            if (state >= 0 && state < 6)
                ++state;
            else if (state == 6 && quitFunction)
                quitFunction();
            break;

        case Back:
            if (state >= 1 && state <= 6)
                --state;
            break;

        case AudioSetup:
            if (state == 4)
                openAudioSetup();
            break;

        case Measure:
            if (state == 5)
            {
                // Measure while the noise is on just switches it off; the run goes on to its end,
                // and noiseRunEnded() then releases the screen. Measure again before that switches
                // it back on without queueing a second run.
                if (getStepFive()->isPlayingNoise())
                    getStepFive()->setIsPlayingNoise(false);
                else if (isNoiseRunPending())
                    getStepFive()->beginningNoise(); // the run still playing simply carries on
                else
                    testAudioLevels();
            }
            else if (state == 6)
            {
                if (isMeasurementPending())
                    getStepSix()->beginningAnalysis(); // the screen waits for the one still going
                else
                    startMeasurement(false);
            }
            break;

        case AddPosition:
            if (state == 6 && ! isMeasurementPending())
                startMeasurement(true);
            break;

        default:
            break;
    }

    // Starting a run, opening the set-up or quitting leaves the state alone, so no hooks run and
    // no message goes out.
    if (state == previousState)
        return;

    // The old screen leaves first, then the new one enters, then the listeners hear of it; state
    // holds the new number throughout.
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
    // Callers queue the run before they start it: an end message that finds the queue empty is
    // ignored, and the screen would stay locked.
    awaitedRuns.push_back(run);
    QuarvelAudioEngine::getInstance()->addActionListener(this);
    QuarvelAudioEngine::getInstance()->addLevelListener(this);
}

void QuarvelStateMachine::testAudioLevels()
{
    getStepFive()->beginningNoise();
    awaitRun(Run::Noise);
    QuarvelAudioEngine::getInstance()->startLevelTests();
}

void QuarvelStateMachine::startMeasurement(bool nextPosition)
{
    getStepSix()->beginningAnalysis();

    QuarvelAudioEngine::Speaker speaker = QuarvelAudioEngine::Both;
    if (getStepSix()->getIsCheckingLeft())
        speaker = QuarvelAudioEngine::Left;
    else if (getStepSix()->getIsCheckingRight())
        speaker = QuarvelAudioEngine::Right;

    awaitRun(Run::Measurement);
    if (nextPosition)
        QuarvelAudioEngine::getInstance()->startNextPosition(speaker);
    else
        QuarvelAudioEngine::getInstance()->startTests(speaker);
}

// Its entry has left the queue by now, so going on adds a fresh one: a noise that stays on is a
// chain of runs, queued one at a time.
void QuarvelStateMachine::noiseRunEnded()
{
    // With the noise still switched on, the next run follows at once, but only on its screen.
    if (state == 5 && getStepFive()->isPlayingNoise())
        testAudioLevels();
    else
        getStepFive()->endingNoise();
}

void QuarvelStateMachine::inputLevelArrived(const InputLevelReading& reading)
{
    // The level listener is on for measurements as well, so a reading sent during either kind of
    // run lands here.
    getStepFive()->showInputLevel(reading);
}

void QuarvelStateMachine::actionListenerCallback(const juce::String& message)
{
    if (message != QuarvelAudioEngine::sFinishAudio || awaitedRuns.empty())
        return;

    // Relies on runs ending in the order they were started. Noise left playing on state 5 and a
    // measurement started on state 6 queue as Noise, Measurement: the first end message goes to
    // step five, the second to step six.
    const Run ended = awaitedRuns.front();
    awaitedRuns.pop_front();
    if (awaitedRuns.empty())
    {
        // Must come before noiseRunEnded(), which may start another run and register again;
        // removing afterwards would cut that run off from its end message.
        QuarvelAudioEngine::getInstance()->removeActionListener(this);
        QuarvelAudioEngine::getInstance()->removeLevelListener(this);
    }

    // A screen that started a run is unlocked by its end wherever the wizard is by then;
    // otherwise it would stay locked for good.
    if (ended == Run::Noise)
        noiseRunEnded();
    else
        getStepSix()->endingAnalysis();
}

void QuarvelStateMachine::setUserSettings(UserSettings* userSettings)
{
    // Not owned: the settings must outlive this object or be taken back by passing null.
    settings = userSettings;
    deviceCheck.reset();
    if (stepSix != nullptr)
        stepSix->setPropertiesFile(settings != nullptr ? settings->getPropertiesFile() : nullptr);
    if (settings == nullptr)
        return;

    if (settings->wasDamaged())
        juce::Logger::writeToLog("Audio set-up: the settings file was damaged; it now holds the defaults.");
    // The calibration goes in before the route, because applyAudioRoute() reads its name from the
    // engine for the labels.
    QuarvelAudioEngine::getInstance()->setMicCalibration(settings->getMicCalibration());
    const SAudioRoute route = settings->getAudioRoute();
    applyAudioRoute(route);
    if (route.IsDefault())
        return;

    // Only a route that names something can have lost it. A check that fails (no sound system
    // at all) leaves the route as it is: the runs then fail and say which device they missed.
    deviceCheck = std::make_unique<AudioDeviceProbe>();
    deviceCheck->start(AudioDeviceProbe::listRequest(), [this](const AudioWorkerReply& reply) {
        CAudioDeviceList devices;
        if (reply.resultCode == 0 && CAudioDeviceList::FromLines(reply.texts, devices))
            checkSavedDevices(devices);
        else
            juce::Logger::writeToLog("Audio set-up: could not list the audio devices to check the saved ones.");
    });
}

void QuarvelStateMachine::checkSavedDevices(const CAudioDeviceList& devices)
{
    if (settings == nullptr)
        return;
    // A renamed device is just logged; a notice is also shown on step four, which is built now if
    // need be.
    const auto checked = settings->reconcile(devices);
    for (const auto& line : checked.renamed)
        juce::Logger::writeToLog("Audio set-up: " + line);
    // For this run only: the file keeps the user's choice for when the devices are back.
    applyAudioRoute(checked.route);
    if (checked.notice.isEmpty())
        return;
    juce::Logger::writeToLog("Audio set-up: " + checked.notice);
    audioNotice = checked.notice;
    getStepFour()->getNotice()->show(audioNotice);
}

void QuarvelStateMachine::applyAudioRoute(const SAudioRoute& route)
{
    QuarvelAudioEngine::getInstance()->setAudioRoute(route);
    // Tests the pointers instead of calling the getters, which would build the screens just to
    // label them.
    if (stepFive != nullptr)
        stepFive->getRouteLine()->setRoute(route, micCalibrationName());
    if (stepSix != nullptr)
    {
        stepSix->getRouteLine()->setRoute(route, micCalibrationName());
        stepSix->setDeviceDescription(AudioRouteLine::describe(route, micCalibrationName()));
        stepSix->setMicCalibrationName(micCalibrationName());
    }
}

juce::String QuarvelStateMachine::micCalibrationName() const
{
    return QuarvelAudioEngine::getInstance()->getMicCalibration().name;
}

void QuarvelStateMachine::openAudioSetup()
{
    auto* engine = QuarvelAudioEngine::getInstance();
    // The dialog starts from what the engine uses now, which can differ from the saved choice when
    // the device check has replaced a lost device.
    AudioSetupDialog::show(getStepFour(), engine->getAudioRoute(), engine->getMicCalibration(),
                           [this](const SAudioRoute& route, const MicCalibration& calibration) {
                               QuarvelAudioEngine::getInstance()->setMicCalibration(calibration);
                               juce::Logger::writeToLog("Audio set-up: " + AudioRouteLine::describe(route, calibration.name));
                               // Only the user's own choice is remembered.
                               if (settings != nullptr)
                               {
                                   settings->setAudioRoute(route);
                                   settings->setMicCalibration(calibration);
                               }
                               applyAudioRoute(route);
                               // The user has chosen: an old notice about a device that was gone is done with.
                               audioNotice.clear();
                               if (stepFour != nullptr)
                                   stepFour->getNotice()->clear();
                           });
}
