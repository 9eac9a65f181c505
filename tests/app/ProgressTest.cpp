// Progress bars that start and stop on the audio engine's messages.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoop.h"
#include "widgets/ProgressSlider.h"
#include "audio/QuarvelAudioEngine.h"
#include "widgets/SpeakerMeasureProgress.h"

using quarveltest::pumpFor;
using quarveltest::pumpUntil;

namespace
{
// The bars bring the engine into being; end it while JUCE is still running.
struct EngineEnvironment : ::testing::Environment
{
    void TearDown() override { QuarvelAudioEngine::quit(); }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Initialising
// this constant at namespace scope registers it before the tests run.
const auto* const engineEnvironment = ::testing::AddGlobalTestEnvironment (new EngineEnvironment());
} // namespace

TEST (ProgressSlider, StartsOnlyOnItsOwnMessageAndStopsOnAnyFinish)
{
    ProgressSlider bar;
    bar.addActionMessageToListenFor (QuarvelAudioEngine::sMeasureLeftAudio);
    bar.addActionMessageToListenFor ("measuring left speaker..."); // same message, other case: not added twice

    EXPECT_EQ (bar.getName(), "ProgressSlider");
    EXPECT_FALSE (bar.isVisible());
    EXPECT_EQ (bar.getSliderStyle(), juce::Slider::LinearHorizontal);
    EXPECT_EQ (bar.getRange(), juce::Range<double> (1.0, 9.0));

    // The right speaker's message was never added to this bar, so it has to leave it hidden with
    // no timer running.
    bar.actionListenerCallback (QuarvelAudioEngine::sMeasureRightAudio);
    EXPECT_FALSE (bar.isVisible());
    EXPECT_FALSE (bar.isTimerRunning());

    bar.actionListenerCallback ("Measuring Left Speaker...");
    EXPECT_TRUE (bar.isVisible());
    EXPECT_EQ (bar.getValue(), 1.0);
    EXPECT_EQ (bar.getTimerInterval(), 500);

    // Steps 1..9 then back to 1.
    for (int expected = 2; expected <= 9; ++expected)
    {
        // The tick is called by hand. Nothing pumps the message loop in this test, so no real
        // timer tick can slip in between and the expected values don't depend on the clock.
        bar.timerCallback();
        EXPECT_EQ (bar.getValue(), (double) expected);
    }
    bar.timerCallback();
    EXPECT_EQ (bar.getValue(), 1.0);

    // Moves the bar on to 2, so that the 1.0 expected after the finish message proves a reset and
    // isn't just left over from the wrap.
    bar.timerCallback();
    bar.actionListenerCallback ("FINISHMEASURE"); // the finish message is matched exactly
    EXPECT_TRUE (bar.isVisible());

    // The finish message was never added to the bar's list either, yet it must stop the bar.
    bar.actionListenerCallback (QuarvelAudioEngine::sFinishAudio);
    EXPECT_FALSE (bar.isVisible());
    EXPECT_FALSE (bar.isTimerRunning());
    EXPECT_EQ (bar.getValue(), 1.0);
}

TEST (ProgressSlider, StepsEvery500msOnTheEnginesMessages)
{
    ProgressSlider bar;
    bar.addActionMessageToListenFor (QuarvelAudioEngine::sMeasureBothAudio);

    auto* engine = QuarvelAudioEngine::getInstance();
    const auto start = juce::Time::getMillisecondCounter();
    engine->sendActionMessage (QuarvelAudioEngine::sMeasureBothAudio);
    // Action messages are delivered through the message loop, so the bar can't react until the
    // loop is pumped. The test adds no listener itself: the bar has to be listening to the engine
    // already.
    ASSERT_TRUE (pumpUntil ([&] { return bar.isVisible(); }, 2000));

    // Two steps of 500 ms; a busy machine may only make the timer late, never early.
    ASSERT_TRUE (pumpUntil ([&] { return bar.getValue() == 3.0; }, 8000));
    // The counter is unsigned, so the difference stays right even if it wraps. Going from 1 to 3
    // takes two ticks, nominally 1000 ms, and the lower bound leaves 50 ms for timer granularity.
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (elapsed, 950u);
    EXPECT_LT (elapsed, 6000u);

    engine->sendActionMessage (QuarvelAudioEngine::sFinishAudio);
    ASSERT_TRUE (pumpUntil ([&] { return ! bar.isVisible(); }, 2000));
    EXPECT_EQ (bar.getValue(), 1.0);
    // Longer than one 500 ms interval: a timer still running would have moved the bar to 2 by now.
    pumpFor (600);
    EXPECT_EQ (bar.getValue(), 1.0);
}

TEST (SpeakerMeasureProgress, FillsOnceAndShowsTheRunningTest)
{
    SpeakerMeasureProgress panel ("NOISE MEASUREMENT");
    auto* bar = panel.getProgressBar();

    EXPECT_EQ (panel.getWidth(), 554);
    EXPECT_EQ (panel.getHeight(), 203);
    EXPECT_EQ (bar->getBounds(), juce::Rectangle<int> (136, 144, 280, 24));
    EXPECT_EQ (bar->getName(), "Progress Slider");
    EXPECT_EQ (bar->getRange(), juce::Range<double> (1.0, 10.0));
    EXPECT_FALSE (bar->isVisible());
    EXPECT_EQ (panel.getDurationMillis(), 15000u);
    EXPECT_EQ (panel.getCaption(), "NOISE MEASUREMENT");

    // Set before the start message, because the tick checked below follows from it: a tenth of the
    // duration, 3000 / 10 = 300 ms.
    panel.setDurationMillis (3000);
    panel.actionListenerCallback (QuarvelAudioEngine::sMeasureNoise);
    EXPECT_TRUE (bar->isVisible());
    EXPECT_EQ (bar->getValue(), 1.0);
    EXPECT_EQ (panel.getTimerInterval(), 300);
    EXPECT_EQ (panel.getCaption(), "MEASURING OUTPUT LEVEL...");

    for (int tick = 1; tick <= 12; ++tick)
    {
        panel.timerCallback();
        // Unlike ProgressSlider, the first tick leaves the bar at 1. Tick 9 gives 9, and ticks 10
        // to 12 stay there instead of wrapping, although the range goes up to 10.
        EXPECT_EQ (bar->getValue(), (double) juce::jmin (tick, 9)) << "tick " << tick;
    }
    EXPECT_TRUE (panel.isTimerRunning()); // rests on picture 9 until the test ends

    panel.actionListenerCallback (QuarvelAudioEngine::sFinishAudio);
    EXPECT_FALSE (bar->isVisible());
    EXPECT_FALSE (panel.isTimerRunning());
    EXPECT_EQ (panel.getCaption(), "NOISE MEASUREMENT");

    // Any other message starts the panel, whatever test it announces, in any case.
    panel.actionListenerCallback ("finishmeasure");
    EXPECT_TRUE (bar->isVisible());
    EXPECT_EQ (panel.getCaption(), "finishmeasure");
    panel.stopAnimation();
}

TEST (SpeakerMeasureProgress, ReachesTheLastPictureAfterNineTenthsOfTheDuration)
{
    SpeakerMeasureProgress panel ("NOISE MEASUREMENT");
    // Gives ticks of 100 ms. The first one shows 1, so 9 is reached on the ninth, about 900 ms
    // after the start.
    panel.setDurationMillis (1000);
    auto* bar = panel.getProgressBar();

    const auto start = juce::Time::getMillisecondCounter();
    QuarvelAudioEngine::getInstance()->sendActionMessage (QuarvelAudioEngine::sMeasureNoise);
    ASSERT_TRUE (pumpUntil ([&] { return bar->getValue() == 9.0; }, 8000));
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (elapsed, 880u); // nine ticks of 100 ms; late under load, never early
    EXPECT_LT (elapsed, 6000u);

    // Time for about three more ticks, which must neither wrap the bar nor move it to 10.
    pumpFor (300);
    EXPECT_EQ (bar->getValue(), 9.0);
    panel.stopAnimation();
}

TEST (SpeakerMeasureProgress, PaintsTheCaptionInGold)
{
    auto render = [] (const juce::String& title)
    {
        SpeakerMeasureProgress panel (title);
        // The image starts out cleared to transparent, so an opaque pixel can only come from
        // paint().
        juce::Image img (juce::Image::ARGB, 554, 203, true);
        juce::Graphics g (img);
        panel.paint (g);
        return img;
    };

    const auto withCaption = render ("NOISE MEASUREMENT");
    // The same panel with an empty caption serves as the background, so whatever differs between
    // the two images comes from the caption.
    const auto without = render ({});
    EXPECT_EQ (withCaption.getPixelAt (0, 0).getAlpha(), 255); // filled, never see-through

    // What the caption adds lies in its rectangle and is the panel's gold.
    int gold = 0, elsewhere = 0;
    for (int y = 0; y < 203; ++y)
        for (int x = 0; x < 554; ++x)
        {
            const auto a = withCaption.getPixelAt (x, y);
            if (a == without.getPixelAt (x, y))
                continue;
            // Changes outside the caption's rectangle count whatever their colour. Inside it, the
            // blended edge pixels of the glyphs match neither branch, so gold counts just the
            // fully covered ones.
            if (! juce::Rectangle<int> (132, 70, 288, 30).contains (x, y))
                ++elsewhere;
            else if (a == juce::Colour (0xFFB5985A))
                ++gold;
        }
    EXPECT_GT (gold, 30) << "no caption text: are fonts installed?";
    EXPECT_EQ (elsewhere, 0);
}
