// "Check my setting" with the real engine and audio worker on the loopback sound server: a room
// with a peak on the left speaker is measured, the check is started, and the loop card's knob cut
// is turned as a user would: off, a frequency mark away, another depth, and at last as suggested.
// Each measurement of the left speaker is checked against the first.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "CheckSettingSupport.h"
#include "EngineTestSupport.h"
#include "ScreenTestSupport.h"
#include "SkipOrFail.h"
#include "TamselEqKnobMaps.h"
#include "audio/QuarvelAudioEngine.h"
#include "look/Wording.h"
#include "screens/StepSix.h"
#include "widgets/GraphView.h"
#include "widgets/SuggestionBanner.h"

namespace
{
// A measurement takes about 9 s here; the wait only bounds a hang (sanitizers are slow).
constexpr int kRunTimeoutMs = 120000;

std::string env (const char* name)
{
    const char* v = std::getenv (name);
    return v != nullptr ? v : "";
}

bool rig (const std::string& command, const std::string& args = {})
{
    const std::string cmd = std::string ("'") + QUARVEL_SOURCE_DIR + "/scripts/rig.sh' " + command + " '"
                            + env ("QUARVEL_RIG_DIR") + "' " + args;
    return std::system (cmd.c_str()) == 0;
}

/** The loop card's cut on the left speaker as these knob positions make it; no cut for frequency 0. */
bool setKnobs (const SKnobSetting& s)
{
    if (! s.IsCut())
        return rig ("cut", "left 0 80 1");
    const TamselEqKnobMaps knobs;
    return rig ("cut", "left " + std::to_string (knobs.MapFromGainKnob (s.depthPosition)) + " "
                           + std::to_string (s.frequencyHz) + " " + std::to_string (knobs.MapFromQKnob (s.qPosition)));
}

class StepSixCheckAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (env ("QUARVEL_RIG_DIR").empty())
            QUARVEL_SKIP_OR_FAIL ("needs the loopback rig (scripts/run-tests.sh starts it)");
    }

    void TearDown() override
    {
        // The screen's progress bars listen to the engine: they go first.
        screenHolder.reset();
        QuarvelAudioEngine::quit();
        if (! env ("QUARVEL_RIG_DIR").empty())
            rig ("reset");
    }

    /** Measures the ticked speaker as the state machine does; false if it did not end well. */
    bool measure()
    {
        auto* engine = QuarvelAudioEngine::getInstance();
        quarveltest::MessageRecorder recorder;
        engine->addActionListener (&recorder);
        StepSix& screen = *screenHolder;
        screen.beginningAnalysis();
        engine->startTests (QuarvelAudioEngine::Left);
        const bool finished = quarveltest::pumpUntil ([&] { return recorder.finishes > 0; }, kRunTimeoutMs);
        engine->removeActionListener (&recorder);
        screen.endingAnalysis();
        return finished && screen.areResultsValid();
    }

    /** Measures a room with a peak on the left speaker and starts the check on that measurement;
        keeps the suggestion and the held curve. */
    void measurePeakAndStartCheck (const char* bell = "left 8 80 0.25")
    {
        ASSERT_TRUE (rig ("reset"));
        ASSERT_TRUE (rig ("bell", bell));
        StepSix& screen = *screenHolder;
        ASSERT_TRUE (measure()) << quarveltest::joined (logger.lines());
        const auto& results = *QuarvelAudioEngine::getInstance()->getTestResults();
        suggestion = SuggestionBanner::suggestionIn (results);
        ASSERT_TRUE (suggestion.setting.IsCut()) << "the peak calls for a cut";
        ASSERT_TRUE (results.power().IsComplete()) << "the worker hands on the power";
        ASSERT_TRUE (screen.getCheckButton()->isVisible());
        quarveltest::click (screen.getCheckButton());
        ASSERT_TRUE (screen.isCheckPending());
        heldCurve = screen.getGraphView()->getCurveData (GraphView::HeldCurve);
    }

    /** Measures the room `bell`, starts the check, and turns the loop card's knobs: off, a mark
        away, and with `everyTurn` another depth and at last as suggested; each is checked as
        what it is. */
    void eachKnobTurnIsToldApart (const char* bell, bool everyTurn, bool screenshots);

    quarveltest::CollectingLogger logger;
    SSuggestion suggestion;
    juce::Array<float> heldCurve;

    std::unique_ptr<StepSix> screenHolder = std::make_unique<StepSix>();
};
} // namespace

// A real measurement of the speaker is checked against the held one and logged, whatever the
// check makes of it.
TEST_F (StepSixCheckAudio, TheNextRealMeasurementIsCheckedAgainstTheHeldOne)
{
    ASSERT_NO_FATAL_FAILURE (measurePeakAndStartCheck());
    StepSix& screen = *screenHolder;
    const SKnobSetting s = suggestion.setting;

    ASSERT_TRUE (setKnobs (s));
    ASSERT_TRUE (measure()) << quarveltest::joined (logger.lines());
    const juce::String speaker = "Setting check for the left speaker: ";
    const auto checks = quarveltest::linesOf (logger.lines(), speaker);
    ASSERT_EQ (checks.size(), 1) << quarveltest::joined (logger.lines());
    EXPECT_TRUE (checks[0] == speaker + "no change"
                 || checks[0].contains (" (suggested " + Wording::settingInLog (s) + "); flatness "))
        << checks[0];
    const auto shown = screen.getSuggestionBanner()->getText();
    EXPECT_TRUE (shown.startsWith ("The setting works: ") || shown.startsWith ("The setting is in, but ")
                 || shown.startsWith ("The change looks like ") || shown.startsWith ("Nothing changed since "))
        << shown;
    EXPECT_EQ (screen.getGraphView()->getCurveData (GraphView::HeldCurve), heldCurve);
    EXPECT_TRUE (screen.getGraphView()->shouldDrawCurve (GraphView::CurrentCurve));
}

void StepSixCheckAudio::eachKnobTurnIsToldApart (const char* bell, bool everyTurn, bool screenshots)
{
    ASSERT_NO_FATAL_FAILURE (measurePeakAndStartCheck (bell));
    StepSix& screen = *screenHolder;
    const SKnobSetting s = suggestion.setting;

    const juce::String speaker = "Setting check for the left speaker: ";
    const juce::String asSuggested = " (suggested " + Wording::settingInLog (s) + "); flatness ";
    // A depth far from the suggested one that still shows: a narrow cut at depth position 1 or
    // 2 (-1.5, -4.5 dB) is about a decibel through the smoothing, and looks like no cut at all.
    const int otherDepth = s.depthPosition >= 5 ? 3 : 6;
    const SKnobSetting otherMark { quarveltest::neighbouringMark (s.frequencyHz), s.qPosition, s.depthPosition };
    struct Case
    {
        const char* what;
        SKnobSetting set;
        const char* line;       // how the line under the graph starts
        const char* knobs;      // for another setting, the knobs it names
        const char* screenshot;
        bool widthOrDepth = false;   // instead: the depth knob, the Q knob or both
    };
    const Case cases[] = {
        { "no cut", {}, "Nothing changed since the last measurement: ", nullptr, "rig-check-no-change.png" },
        { "a frequency mark away", otherMark, "The change looks like ", "check the frequency knob.", "rig-check-other-setting.png" },
        // Through the smoothing a deep narrow cut and a shallower wide one look alike, so the Q
        // knob may be named with or instead of the depth knob; the frequency knob may not.
        { "another depth", { s.frequencyHz, s.qPosition, otherDepth }, "The change looks like ", nullptr, nullptr, true },
        { "as suggested", s, "The setting works: ", nullptr, "rig-check-works.png" },
    };
    for (const auto& c : cases)
    {
        if (! everyTurn && c.widthOrDepth)
            break;
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (screen.isCheckPending());
        ASSERT_TRUE (setKnobs (c.set));
        const int logged = quarveltest::linesOf (logger.lines(), speaker).size();
        ASSERT_TRUE (measure()) << quarveltest::joined (logger.lines());

        const auto checks = quarveltest::linesOf (logger.lines(), speaker);
        ASSERT_EQ (checks.size(), logged + 1) << quarveltest::joined (logger.lines());
        const auto shown = screen.getSuggestionBanner()->getText();
        EXPECT_TRUE (shown.startsWith (c.line)) << shown;
        if (! c.set.IsCut())
        {
            EXPECT_EQ (checks[logged], speaker + "no change");
        }
        else
        {
            // Set as suggested it is recognised as such; otherwise the knob that is off is named,
            // and a neighbouring position of it may look alike.
            const bool exact = c.knobs == nullptr && ! c.widthOrDepth;
            const auto looksLike = exact ? "looks like " + Wording::settingInLog (c.set) : juce::String ("looks like ");
            EXPECT_TRUE (checks[logged].startsWith (speaker + looksLike)) << checks[logged];
            EXPECT_TRUE (checks[logged].contains (asSuggested)) << checks[logged];
        }
        if (c.widthOrDepth)
        {
            EXPECT_TRUE (shown.endsWith ("check the depth knob.") || shown.endsWith ("check the Q knob.")
                         || shown.endsWith ("check the Q and depth knobs."))
                << shown;
        }
        else if (c.knobs != nullptr)
        {
            EXPECT_TRUE (shown.endsWith (c.knobs)) << shown;
        }
        if (screenshots && c.screenshot != nullptr)
        {
            EXPECT_TRUE (quarveltest::screenshotIfAsked (screen, c.screenshot));
        }
        EXPECT_EQ (screen.getGraphView()->getCurveData (GraphView::HeldCurve), heldCurve) << "the first measurement stays held";
        EXPECT_TRUE (screen.getGraphView()->shouldDrawCurve (GraphView::CurrentCurve));
    }
    if (everyTurn)
    {
        EXPECT_FALSE (screen.isCheckPending()) << "the setting works: the check is over";
    }
}

// What the check makes of the filter off and of a frequency mark away, for a broad bell at
// 125 Hz: the suggestion there is a cut at 120 Hz, whose neighbouring marks lie 20 Hz away. In 14
// runs on the rig both were told apart every time.
TEST_F (StepSixCheckAudio, TheFilterOffAndAMarkAwayAreToldApart)
{
    eachKnobTurnIsToldApart ("left 10 125 1", false, true);
}

// Every knob turn for the same room, up to the suggested setting working. Disabled: in 14 rig
// runs a depth position 3 instead of the suggested 6 was once taken for the suggestion, judged
// 0.5 dB off its prediction, and the suggested setting itself was once judged 0.4 dB off its
// prediction, beyond the margin of twice its jackknife uncertainty; 12 runs passed. With the
// margin of three, 5 of 6 runs passed; in the sixth the first measurement came out at ±3.3 dB,
// where the next one without the cut gave ±2.9 dB, and against it the filter off looked like a
// cut and depth position 3 like the suggestion. LoopbackAudioTest's campaign of the check gives each turn's
// rate over many pairs of measurements. Run it with --gtest_also_run_disabled_tests.
TEST_F (StepSixCheckAudio, DISABLED_EachKnobTurnIsToldApartUntilTheSuggestedSettingWorks)
{
    eachKnobTurnIsToldApart ("left 10 125 1", true, true);
}

// The same for a narrow peak at 80 Hz, which the check tells apart only in some runs. Seen so
// far: the filter off taken for a narrow cut far from the peak, a frequency mark away (5 Hz, two
// lines of the transform) taken for the right mark with another Q and depth, and the suggested
// setting judged off its prediction by 0.5 dB. A mark away moves the flatness of this room by
// about 0.3 dB, while one run's own spread of such differences is 0.1-0.15 dB (LoopbackAudioTest's
// campaign of the uncertainty): two spreads apart, it cannot be told apart every time from one
// measurement of each.
TEST_F (StepSixCheckAudio, DISABLED_EachKnobTurnOfANarrowPeakIsToldApart)
{
    eachKnobTurnIsToldApart ("left 8 80 0.25", true, false);
}
