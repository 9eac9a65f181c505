// The wizard controller: owns the seven screens, moves along them on the screens' actions,
// starts the noise check and the speaker measurement, and tells the window when to swap screens.
// A screen is built when it is first needed; once the program is up, the ones not yet needed
// are built one at a time, so the first window is not held up by the pictures of all seven and
// Next does not wait for a screen to be built.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "audio/QuarvelAudioEngine.h"
#include "AudioRoute.h"
#include "screens/StateDelegator.h"

class AudioDeviceProbe;
class CAudioDeviceList;
class PicturePreloader;
class UserSettings;
class QuarvelSplashScreen;
class RoomSetupScreen;
class QuarvelSpeakerHeightScreen;
class QuarvelRoomAnalysisScreen;
class StepFour;
class StepFive;
class StepSix;

class QuarvelStateMachine : public juce::ActionBroadcaster,
                            public juce::ActionListener,
                            public QuarvelAudioEngine::LevelListener,
                            public StateDelegate,
                            private juce::Timer
{
public:
    static const juce::String sStateChangedMessage;

    /** pictures, if given, decodes the screens' pictures ahead; it must outlive the machine. */
    explicit QuarvelStateMachine(PicturePreloader* pictures = nullptr);
    ~QuarvelStateMachine() override;

    /** The screen of the current state, or nullptr for a state outside 0 to 6. */
    juce::Component* activeComponent();

    void handleStateAction(StateAction action) override;

    /** Starts one run of the noise check. */
    void testAudioLevels();

    void actionListenerCallback(const juce::String& message) override;
    /** The microphone's level while the noise plays goes to the noise step's meter. */
    void inputLevelArrived(const InputLevelReading& reading) override;

    /** What Next on the last screen calls to end the program; the application's quit unless
        replaced (tests must not stop their own message loop). */
    void setQuitFunction(std::function<void()> newQuitFunction);

    /** Number of the active screen, 0 to 6. */
    int getState() const { return state; }

    /** True from the start of a noise run until its "finishMeasure" has arrived. */
    bool isNoiseRunPending() const;
    /** True from the start of a measurement until its "finishMeasure" has arrived. */
    bool isMeasurementPending() const;

    QuarvelSplashScreen* getSplashScreen();
    RoomSetupScreen* getRoomSetupScreen();
    QuarvelSpeakerHeightScreen* getSpeakerHeightScreen();
    QuarvelRoomAnalysisScreen* getRoomAnalysisScreen();
    StepFour* getStepFour();
    StepFive* getStepFive();
    StepSix* getStepSix();

    /** Where the audio route is remembered (it must outlive the machine; nullptr: nowhere). The
        saved route goes to the engine at once; one that names devices is checked against the
        devices there are, off the message thread, and falls back for this run where they are
        gone. The file changes only when the user chooses in the audio set-up. */
    void setUserSettings(UserSettings* userSettings);
    UserSettings* getUserSettings() const { return settings; }

    /** Uses a route from now on: the engine's runs and the screens' device line (the settings
        file is not touched). */
    void applyAudioRoute(const SAudioRoute& route);
    juce::String micCalibrationName() const;
    /** Compares the saved route with these devices (what the start-up check does with its lists). */
    void checkSavedDevices(const CAudioDeviceList& devices);
    /** The notice of the last check that replaced a saved device; empty if none. */
    const juce::String& getAudioNotice() const { return audioNotice; }

    /** Opens the audio set-up dialog over the connection step. */
    void openAudioSetup();

    /** Whether the screen of state s has been built yet. */
    bool isScreenBuilt(int s) const;

    /** How long after start-up the screens not yet needed begin to be built, and the pause
        between two of them (each takes tens of milliseconds of the message thread). */
    static constexpr int firstBuildDelayMs = 300;
    static constexpr int buildIntervalMs = 30;

private:
    enum class Run
    {
        Noise,
        Measurement
    };

    juce::Component* componentForState(int s);
    template <typename Screen>
    Screen* built(std::unique_ptr<Screen>& screen);
    void timerCallback() override;
    /** Measures the ticked speaker: a new listening area, or its next position. */
    void startMeasurement(bool nextPosition);
    void awaitRun(Run run);
    bool isAwaiting(Run run) const;
    void noiseRunEnded();

    PicturePreloader* const pictures;
    int state = 0;
    std::unique_ptr<QuarvelSplashScreen> splashScreen;
    std::unique_ptr<RoomSetupScreen> roomSetupScreen;
    std::unique_ptr<QuarvelSpeakerHeightScreen> speakerHeightScreen;
    std::unique_ptr<QuarvelRoomAnalysisScreen> roomAnalysisScreen;
    std::unique_ptr<StepFour> stepFour;
    std::unique_ptr<StepFive> stepFive;
    std::unique_ptr<StepSix> stepSix;

    // The runs asked of the engine whose "finishMeasure" has not come yet, oldest first. The
    // engine plays them in that order and ends each with exactly one "finishMeasure", so each
    // end belongs to the oldest. A run cannot be cut short; while one is still going, asking
    // for the same again must not start a second one.
    std::deque<Run> awaitedRuns;

    std::function<void()> quitFunction;

    UserSettings* settings = nullptr;
    std::unique_ptr<AudioDeviceProbe> deviceCheck;
    juce::String audioNotice;

    JUCE_DECLARE_NON_COPYABLE(QuarvelStateMachine)
};
