// The wizard controller: owns the seven screens, moves along them on the screens' actions,
// starts the noise check and the speaker measurement, and tells the window when to swap screens.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "StateDelegator.h"

class QuarvelSplashScreen;
class RoomSetupScreen;
class QuarvelSpeakerHeightScreen;
class QuarvelRoomAnalysisScreen;
class StepFour;
class StepFive;
class StepSix;

class QuarvelStateMachine : public juce::ActionBroadcaster,
                            public juce::ActionListener,
                            public StateDelegate
{
public:
    static const juce::String sStateChangedMessage;

    QuarvelStateMachine();
    ~QuarvelStateMachine() override;

    /** The screen of the current state, or nullptr for a state outside 0 to 6. */
    juce::Component* activeComponent() const;

    void handleStateAction(StateAction action) override;

    /** Starts one run of the noise check. */
    void testAudioLevels();

    void actionListenerCallback(const juce::String& message) override;

    /** What Next on the last screen calls to end the program; the application's quit unless
        replaced (tests must not stop their own message loop). */
    void setQuitFunction(std::function<void()> newQuitFunction);

    /** Number of the active screen, 0 to 6. */
    int getState() const { return state; }

    /** True from the start of a noise run until its "finishMeasure" has arrived. */
    bool isNoiseRunPending() const;
    /** True from the start of a measurement until its "finishMeasure" has arrived. */
    bool isMeasurementPending() const;

    QuarvelSplashScreen* getSplashScreen() const { return splashScreen.get(); }
    RoomSetupScreen* getRoomSetupScreen() const { return roomSetupScreen.get(); }
    QuarvelSpeakerHeightScreen* getSpeakerHeightScreen() const { return speakerHeightScreen.get(); }
    QuarvelRoomAnalysisScreen* getRoomAnalysisScreen() const { return roomAnalysisScreen.get(); }
    StepFour* getStepFour() const { return stepFour.get(); }
    StepFive* getStepFive() const { return stepFive.get(); }
    StepSix* getStepSix() const { return stepSix.get(); }

private:
    enum class Run
    {
        Noise,
        Measurement
    };

    juce::Component* componentForState(int s) const;
    void startMeasurement();
    void awaitRun(Run run);
    bool isAwaiting(Run run) const;
    void noiseRunEnded();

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

    JUCE_DECLARE_NON_COPYABLE(QuarvelStateMachine)
};
