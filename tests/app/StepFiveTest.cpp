// The noise step: the noise switch toggles and asks the state machine, and Next/Back are locked
// for as long as the noise runs.
#include <gtest/gtest.h>

#include <vector>

#include "widgets/LevelMeter.h"
#include "MessageLoop.h"
#include "ScreenTestSupport.h"
#include "widgets/SpeakerMeasureProgress.h"
#include "screens/StepFive.h"

namespace
{
using quarveltest::ActionRecorder;
using quarveltest::click;
using quarveltest::showsPicture;

} // namespace

TEST (StepFive, LayoutAndPanel)
{
    StepFive screen;
    EXPECT_EQ (screen.getName(), "Step Five");
    EXPECT_EQ (screen.getWidth(), 1000);
    EXPECT_EQ (screen.getHeight(), 750);

    EXPECT_EQ (screen.getNextButton()->getBounds(), juce::Rectangle<int> (880, 704, 103, 24));
    EXPECT_EQ (screen.getBackButton()->getBounds(), juce::Rectangle<int> (800, 704, 95, 24));
    EXPECT_EQ (screen.getNoiseButton()->getBounds(), juce::Rectangle<int> (590, 293, 256, 49));
    EXPECT_EQ (screen.getMeasureProgress()->getBounds(), juce::Rectangle<int> (33, 287, 560, 208));
    EXPECT_EQ (screen.getLevelMeter()->getBounds(), juce::Rectangle<int> (36, 628, 548, 58));
    EXPECT_EQ (screen.getNoiseButton()->getTooltip(), "Click to generate a test noise...");
    EXPECT_EQ (screen.getNextButton()->getTooltip(), "Proceed to the next step...");
    EXPECT_EQ (screen.getBackButton()->getTooltip(), "Go back to the previous step...");
    EXPECT_EQ (screen.getNoiseButton()->getButtonText(), "");
    EXPECT_EQ (screen.getMeasureProgress()->getDurationMillis(), 3000u);
    EXPECT_EQ (screen.getMeasureProgress()->getCaption(), "NOISE MEASUREMENT");
    EXPECT_FALSE (screen.isPlayingNoise());

    // Creation order is z-order: Back lies on Next where they overlap.
    screen.setVisible (true);
    // Next covers x 880 to 982 and Back 800 to 894, so both contain x 887, and y 715 lies within
    // their shared rows 704 to 727. getComponentAt gives the front-most child there, but finds
    // nothing in an invisible component, which is why the screen is shown first.
    EXPECT_EQ (screen.getComponentAt (887, 715), screen.getBackButton());
}

TEST (StepFive, PictureCoversTheWholeScreen)
{
    StepFive screen;
    juce::Image shot (juce::Image::ARGB, 1000, 750, true);
    {
        // Calling paint directly leaves out the child components, so only the screen's own drawing
        // can fill the corners. The image starts fully transparent: a corner that is not painted
        // keeps alpha 0.
        juce::Graphics g (shot);
        screen.paint (g);
    }
    // The placeholder art is opaque; a misplaced picture would leave white or clear edges.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (999, 0), juce::Point<int> (0, 749), juce::Point<int> (999, 749) })
        EXPECT_EQ (shot.getPixelAt (p.x, p.y).getAlpha(), 255) << p.toString();
}

TEST (StepFive, NoiseSwitchTogglesAndAsksForMeasureEachClick)
{
    StepFive screen;
    ActionRecorder recorder;
    screen.setDelegate (&recorder);
    auto* noise = screen.getNoiseButton();
    const auto downPicture = juce::ImageCache::getFromMemory (StepFive::playNoiseDown_png, StepFive::playNoiseDown_pngSize);

    // click() pumps messages for 30 ms after triggering, so the toggle and the action have both
    // arrived when it returns.
    click (noise);
    EXPECT_TRUE (noise->getToggleState());
    // The picture has to follow the toggle state alone, since nothing here calls beginningNoise().
    EXPECT_TRUE (showsPicture (noise, downPicture));
    EXPECT_EQ (recorder.actions, (std::vector<StateAction> { Measure }));

    click (noise);
    EXPECT_FALSE (noise->getToggleState());
    // Switching off sends the same action as switching on, so whoever receives it cannot tell the
    // two apart by the action.
    EXPECT_EQ (recorder.actions, (std::vector<StateAction> { Measure, Measure }));

    // The screen decides nothing itself: the flag is the state machine's to set.
    EXPECT_FALSE (screen.isPlayingNoise());
}

TEST (StepFive, NavigationIsLockedWhileTheNoiseRuns)
{
    StepFive screen;
    ActionRecorder recorder;
    screen.setDelegate (&recorder);

    screen.setIsPlayingNoise (true);
    EXPECT_TRUE (screen.isPlayingNoise());
    EXPECT_TRUE (screen.getNextButton()->isEnabled()) << "setIsPlayingNoise only stores the flag";
    // Cleared again so that the flag found set below is beginningNoise()'s own doing.
    screen.setIsPlayingNoise (false);

    screen.beginningNoise();
    EXPECT_TRUE (screen.isPlayingNoise());
    EXPECT_FALSE (screen.getNextButton()->isEnabled());
    EXPECT_FALSE (screen.getBackButton()->isEnabled());
    // The noise switch stays usable during the lock, as it is the user's way to ask for the noise
    // to stop.
    EXPECT_TRUE (screen.getNoiseButton()->isEnabled());

    // JUCE ignores a triggered click on a disabled button, so neither of these reaches the
    // delegate.
    click (screen.getNextButton());
    click (screen.getBackButton());
    EXPECT_TRUE (recorder.actions.empty());
    click (screen.getNoiseButton());
    EXPECT_EQ (recorder.actions, (std::vector<StateAction> { Measure }));

    screen.endingNoise();
    EXPECT_FALSE (screen.isPlayingNoise());
    click (screen.getNextButton());
    click (screen.getBackButton());
    // The recorder is not cleared in between, so the Measure from the locked phase comes first. A
    // single Next and a single Back show that the clicks made during the lock were dropped, not
    // delivered late.
    EXPECT_EQ (recorder.actions, (std::vector<StateAction> { Measure, Next, Back }));
}

namespace
{
// Builds a reading that covers the given seconds of input. rms and peak are linear, with 1.0 as 0
// dBFS; inputAvailable keeps its default.
InputLevelReading reading (double seconds, double rms, double peak, int fullScale = 0)
{
    InputLevelReading r;
    r.seconds = seconds;
    r.rms = rms;
    r.peak = peak;
    r.fullScaleSamples = fullScale;
    return r;
}
} // namespace

TEST (StepFive, MeterIsLiveOnlyWhileTheNoisePlays)
{
    StepFive screen;
    auto* meter = screen.getLevelMeter();
    EXPECT_FALSE (meter->isActive());
    screen.showInputLevel (reading (0.1, 0.5, 0.5));
    EXPECT_FALSE (meter->getLevels().hasReading()) << "an idle meter ignores readings";
    EXPECT_TRUE (meter->getReadout().isEmpty());

    screen.beginningNoise();
    EXPECT_TRUE (meter->isActive());
    EXPECT_TRUE (meter->getReadout().isEmpty()) << "nothing heard yet";
    // RMS 0.0625 is -24.08 dBFS, peak 0.2427 is -12.30 dBFS.
    screen.showInputLevel (reading (0.1, 0.0625, 0.2427));
    // The first reading sets the average outright: it covers only 0.1 s of the 0.3 s average, yet
    // shows its full level instead of climbing from silence.
    EXPECT_EQ (meter->getReadout(), "Peak -12.3 dBFS  Avg -24.1 dBFS");
    EXPECT_TRUE (meter->getWarningText().isEmpty());

    // The next run of the same noise carries on with the same meter.
    screen.beginningNoise();
    // No endingNoise() came before this second start, so the levels survive it; the restart at the
    // end of the test, after an ending, clears them.
    EXPECT_EQ (meter->getReadout(), "Peak -12.3 dBFS  Avg -24.1 dBFS");

    // Silence for a second warns, once the 0.3 s average has fallen; so do clipping and a
    // missing input.
    for (int i = 0; i < 14; ++i)
        screen.showInputLevel (reading (0.1, 0.0, 0.0));
    // Fourteen readings of 0.1 s make 1.4 s, enough for the 0.3 s average to fall and a full
    // second of silence to follow.
    EXPECT_EQ (meter->getWarningText(), "No signal from the microphone. Check the cable, phantom power and the input gain.");
    EXPECT_EQ (meter->getReadout(), "Peak -inf dBFS  Avg -inf dBFS");
    screen.showInputLevel (reading (0.1, 0.7, 1.0, 3));
    // One reading with samples at full scale is enough to replace the silence warning; this one
    // has three.
    EXPECT_EQ (meter->getWarningText(), "The microphone input is clipping. Turn the input gain down.");
    InputLevelReading none;
    none.inputAvailable = false;
    screen.showInputLevel (none);
    // A missing input takes over from the clipping warning and empties the readout, so no stale
    // levels stand beside it.
    EXPECT_EQ (meter->getWarningText(), "No input device found: the noise plays, but the microphone cannot be metered.");
    EXPECT_TRUE (meter->getReadout().isEmpty());

    screen.endingNoise();
    EXPECT_FALSE (meter->isActive());
    // Ending the noise also removes a warning that was still showing, so the idle meter is blank.
    EXPECT_TRUE (meter->getReadout().isEmpty());
    EXPECT_TRUE (meter->getWarningText().isEmpty());

    screen.beginningNoise();
    EXPECT_FALSE (meter->getLevels().hasReading()) << "noise switched on again starts afresh";
}
