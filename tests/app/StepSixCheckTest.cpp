// "Check my setting" on the measurement step, without audio: offered after a suggested cut, the
// next measurement of that speaker is checked against the one the suggestion came from and the
// line under the graph says what the check found; another speaker, a file over the held curve,
// Hold or Back cancel it. The results are records made from a synthetic room.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "CheckSettingSupport.h"
#include "EngineTestSupport.h"
#include "ScreenTestSupport.h"
#include "audio/QuarvelAudioEngine.h"
#include "audio/SpeakerSetting.h"
#include "look/Wording.h"
#include "screens/EQCalculatorPopup.h"
#include "screens/StepSix.h"
#include "widgets/GraphView.h"
#include "widgets/SuggestionBanner.h"
#include "ListeningArea.h"
#include "SettingCheck.h"

namespace
{
using quarveltest::click;
using quarveltest::measuredRecord;

juce::String u (const char* s)
{
    return juce::String (juce::CharPointer_UTF8 (s));
}

juce::String oneDecimal (float v)
{
    return juce::String (v, 1);
}

juce::String settingInLog (const SKnobSetting& s)
{
    return "frequency " + juce::String (s.frequencyHz) + " Hz, Q position " + juce::String (s.qPosition) + ", depth position "
           + juce::String (s.depthPosition);
}

class StepSixCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen.setDelegate (&recorder);
        before = measuredRecord (room, QuarvelAudioEngine::Left, random);
        ASSERT_TRUE (suggested().IsCut()) << "the bell calls for a cut";
        measure (*before);
    }

    const juce::Array<float>& freqs() const { return QuarvelAudioEngine::getInstance()->getMeasuredFreqs(); }

    void measure (SpeakerSetting& record)
    {
        screen.beginningAnalysis();
        screen.endingAnalysis (&record, freqs(), MeasurementOutcome::measured);
    }

    SKnobSetting suggested() const { return SuggestionBanner::suggestionIn (*before).setting; }
    juce::String line() const { return screen.getSuggestionBanner()->getText(); }
    GraphView& graph() { return *screen.getGraphView(); }

    juce::StringArray checkLines() const { return quarveltest::linesOf (logger.lines(), "Setting check for "); }

    /** The graph's drawing of a record's curve, as a measurement leaves it. */
    juce::Array<float> curveOf (SpeakerSetting& record)
    {
        GraphView other;
        const int drawn[] = { 20, 50, 100, 200, 500 };
        other.init (20.0f, 500.0f, juce::Array<int> (drawn, 5));
        other.refresh (true, &record, &freqs());
        return other.getCurveData (GraphView::CurrentCurve);
    }

    void screenshot (const char* name) { EXPECT_TRUE (quarveltest::screenshotIfAsked (screen, name)) << name; }

    quarveltest::CollectingLogger logger;
    quarveltest::ActionRecorder recorder;
    StepSix screen;
    std::mt19937 random { 11 };
    const std::vector<double> room = quarveltest::bellRoom (80.0, 8.0, 0.25);
    std::unique_ptr<SpeakerSetting> before;
};
} // namespace

TEST_F (StepSixCheck, OfferedAfterASuggestedCutAndOnClickSaysWhatToDoWithTheMeasurementHeld)
{
    auto* button = screen.getCheckButton();
    EXPECT_TRUE (button->isVisible());
    EXPECT_TRUE (line().startsWith ("Suggested for the left speaker: ")) << line();
    EXPECT_FALSE (screen.isCheckPending());
    const auto beforeCurve = graph().getCurveData (GraphView::CurrentCurve);
    ASSERT_FALSE (beforeCurve.isEmpty());
    screenshot ("check-offered.png");

    // The user had ticked another speaker meanwhile: the check is of the one that was measured.
    click (screen.getRightCheckbox());
    click (button);
    EXPECT_TRUE (screen.isCheckPending());
    EXPECT_FALSE (button->isVisible()) << "one check at a time";
    EXPECT_TRUE (screen.getIsCheckingLeft());
    EXPECT_EQ (line(), "Set the knobs on the left speaker's rear panel to " + Wording::settingOnScreen (suggested())
                           + ", then measure it again.");
    EXPECT_TRUE (graph().shouldDrawCurve (GraphView::HeldCurve));
    EXPECT_FALSE (graph().shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_EQ (graph().getCurveData (GraphView::HeldCurve), beforeCurve);
    EXPECT_TRUE (recorder.actions.empty());
    screenshot ("check-instruction.png");

    // The setting to set is the one the EQ Calculator's "Suggested" turns its knobs to.
    EQCalculatorPopup popup (before.get());
    popup.applySuggestion();
    const auto knobs = popup.getSettingWidget()->getSettings();
    EXPECT_EQ (knobs.frequency, suggested().frequencyHz);
    EXPECT_EQ (knobs.q, suggested().qPosition);
    EXPECT_EQ (knobs.depth, suggested().depthPosition);
    EXPECT_TRUE (line().contains (popup.getSuggestionText()));
}

// One suggestion checked measurement after measurement, as a user turning the knobs would: each
// wrong setting keeps the check for the next measurement, the right one ends it.
TEST_F (StepSixCheck, EachMeasurementOfThatSpeakerIsCheckedUntilTheSettingWorks)
{
    using Outcome = SSettingCheck::EOutcome;
    const SKnobSetting s = suggested();
    const int deeper = s.depthPosition <= 4 ? s.depthPosition + 2 : s.depthPosition - 3;
    struct Case
    {
        const char* what;
        SKnobSetting set;   // in the speaker; frequency 0: the filter is off
        Outcome outcome;
        const char* knobs;  // named on the line for another setting
    };
    const Case cases[] = {
        { "filter off", {}, Outcome::eNoChange, nullptr },
        { "frequency knob a mark off", { quarveltest::neighbouringMark (s.frequencyHz), s.qPosition, s.depthPosition },
          Outcome::eOtherSetting, "the frequency knob" },
        { "depth knob elsewhere", { s.frequencyHz, s.qPosition, deeper }, Outcome::eOtherSetting, "the depth knob" },
        { "set as suggested", s, Outcome::eWorks, nullptr },
    };

    click (screen.getCheckButton());
    const auto beforeCurve = graph().getCurveData (GraphView::HeldCurve);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (screen.isCheckPending());
        auto after = measuredRecord (quarveltest::withCut (room, c.set), QuarvelAudioEngine::Left, random);
        const auto linesBefore = checkLines().size();
        measure (*after);

        // What the check itself makes of the two measurements, told on the line and in the log.
        const auto check = CSettingCheck::Check (before->power(), after->power(), s);
        EXPECT_EQ (check.outcome, c.outcome);
        const auto logged = checkLines();
        ASSERT_EQ (logged.size(), linesBefore + 1) << quarveltest::joined (logger.lines());
        if (c.outcome == Outcome::eNoChange)
        {
            EXPECT_EQ (logged[linesBefore], "Setting check for the left speaker: no change");
            EXPECT_EQ (line(), "Nothing changed since the last measurement: are the knobs on this speaker's rear panel, "
                               "and is the filter switched on?");
            screenshot ("check-no-change.png");
        }
        else
        {
            EXPECT_EQ (logged[linesBefore], "Setting check for the left speaker: looks like " + settingInLog (check.looksLike)
                                                + " (suggested " + settingInLog (s) + "); flatness "
                                                + oneDecimal (check.flatnessBeforeDb) + " dB -> " + oneDecimal (check.flatnessAfterDb)
                                                + " dB, predicted " + oneDecimal (check.flatnessPredictedDb) + " dB");
        }
        if (c.outcome == Outcome::eOtherSetting)
        {
            // Which knob is off is what counts; a neighbouring depth position can look alike.
            EXPECT_EQ (line(), "The change looks like " + Wording::settingOnScreen (check.looksLike) + ", not the suggested "
                                   + Wording::settingOnScreen (s) + ": check " + c.knobs + ".");
            if (c.set.frequencyHz != s.frequencyHz)
                screenshot ("check-other-setting.png");
        }
        if (c.outcome == Outcome::eWorks)
        {
            EXPECT_EQ (line(), u ("The setting works: flatness \xc2\xb1") + oneDecimal (check.flatnessBeforeDb)
                                   + u (" dB \xe2\x86\x92 \xc2\xb1") + oneDecimal (check.flatnessAfterDb)
                                   + u (" dB (predicted \xc2\xb1") + oneDecimal (check.flatnessPredictedDb) + " dB).");
            EXPECT_LT (check.flatnessAfterDb, check.flatnessBeforeDb - 0.5f);
            screenshot ("check-works.png");
        }
        EXPECT_EQ (screen.isCheckPending(), c.outcome != Outcome::eWorks);
        EXPECT_FALSE (screen.getCheckButton()->isVisible()) << "the line speaks of a check, not a suggestion";

        // The measurement the suggestion came from stays held beside the new one.
        EXPECT_EQ (graph().getCurveData (GraphView::HeldCurve), beforeCurve);
        EXPECT_EQ (graph().getCurveData (GraphView::CurrentCurve), curveOf (*after));
    }

    // Done: the next measurement suggests again.
    auto next = measuredRecord (quarveltest::withCut (room, s), QuarvelAudioEngine::Left, random);
    const auto linesBefore = checkLines().size();
    measure (*next);
    EXPECT_EQ (checkLines().size(), linesBefore);
    EXPECT_TRUE (line().startsWith ("Suggested for the left speaker: ") || line().startsWith ("No cut needed")) << line();
}

TEST_F (StepSixCheck, AnotherSpeakerAFileHoldOrBackCancelsIt)
{
    juce::TemporaryFile saved (".txt");
    {
        juce::String text;
        for (int hz = 20; hz <= 500; hz += 5)
            text << hz << "\t" << (hz == 80 ? 3 : 0) << "\n";
        ASSERT_TRUE (saved.getFile().replaceWithText (text));
    }
    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool offered;         // "Check my setting" shows again, for the suggestion on the line
        bool suggestsAgain;   // the line goes back to the suggestion the check was of
    };
    const Case cases[] = {
        { "measuring the right speaker",
          [&] {
              click (screen.getRightCheckbox());
              auto right = measuredRecord (room, QuarvelAudioEngine::Right, random);
              measure (*right);
              EXPECT_TRUE (line().startsWith ("Suggested for the right speaker: ")) << line();
          },
          true, false },
        { "opening a file over the held measurement", [&] { ASSERT_TRUE (screen.openFrom (saved.getFile())); }, false, false },
        { "Hold", [&] { click (screen.getHoldButton()); }, false, false },
        { "Back", [&] { click (screen.getBackButton()); }, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        measure (*before);
        click (screen.getCheckButton());
        ASSERT_TRUE (screen.isCheckPending());

        c.act();
        EXPECT_FALSE (screen.isCheckPending());
        EXPECT_EQ (screen.getCheckButton()->isVisible(), c.offered);
        if (c.suggestsAgain)
        {
            EXPECT_EQ (line(), SuggestionBanner::describe (SuggestionBanner::suggestionIn (*before), QuarvelAudioEngine::Left));
        }

        // The next measurement of the left speaker is a plain one again.
        click (screen.getLeftCheckbox());
        auto again = measuredRecord (quarveltest::withCut (room, suggested()), QuarvelAudioEngine::Left, random);
        measure (*again);
        EXPECT_TRUE (checkLines().isEmpty()) << quarveltest::joined (checkLines());
    }
    EXPECT_EQ (recorder.actions, std::vector<StateAction> { Back });
}

TEST_F (StepSixCheck, NotOfferedWithoutACutOrPowerAndAFailedMeasurementKeepsItWaiting)
{
    // A flat room needs no cut; a record without its power cannot be checked.
    auto flat = measuredRecord (quarveltest::bellRoom (80.0, 0.0, 1.0), QuarvelAudioEngine::Left, random);
    ASSERT_FALSE (SuggestionBanner::suggestionIn (*flat).setting.IsCut());
    measure (*flat);
    EXPECT_FALSE (screen.getCheckButton()->isVisible());
    EXPECT_TRUE (line().startsWith ("No cut needed")) << line();

    auto powerless = measuredRecord (room, QuarvelAudioEngine::Left, random, false);
    ASSERT_TRUE (SuggestionBanner::suggestionIn (*powerless).setting.IsCut());
    measure (*powerless);
    EXPECT_FALSE (screen.getCheckButton()->isVisible());
    EXPECT_TRUE (line().startsWith ("Suggested for the left speaker: ")) << line();

    // While the measurement runs the button is not offered either.
    measure (*before);
    ASSERT_TRUE (screen.getCheckButton()->isVisible());
    screen.beginningAnalysis();
    EXPECT_FALSE (screen.getCheckButton()->isVisible());
    screen.endingAnalysis (before.get(), freqs(), MeasurementOutcome::measured);

    click (screen.getCheckButton());
    screen.beginningAnalysis();
    screen.endingAnalysis (nullptr, freqs(), MeasurementOutcome::deviceFailed);
    EXPECT_TRUE (screen.isCheckPending()) << "a failed measurement checks nothing";
    EXPECT_TRUE (graph().shouldDrawCurve (GraphView::HeldCurve));

    auto after = measuredRecord (quarveltest::withCut (room, suggested()), QuarvelAudioEngine::Left, random);
    measure (*after);
    EXPECT_EQ (checkLines().size(), 1) << quarveltest::joined (logger.lines());
}

// A listening area's suggestion is checked at as many positions again: the line guides from one
// position to the next, and once they are all measured the positions taken together are
// compared with the area the suggestion came from.
TEST_F (StepSixCheck, AnAreaIsCheckedOnceAsManyPositionsAreMeasuredAgain)
{
    // Two positions: the room's peak a little higher at the second.
    const std::vector<std::vector<double>> spots { room, quarveltest::bellRoom (80.0, 10.0, 0.25) };
    auto areaRecord = [&] (const SKnobSetting& set, size_t positions)
    {
        std::vector<SMeasuredPower> powers;
        std::unique_ptr<SpeakerSetting> record;
        for (size_t p = 0; p < positions; ++p)
        {
            record = measuredRecord (quarveltest::withCut (spots[p], set), QuarvelAudioEngine::Left, random);
            powers.push_back (record->power());
        }
        if (positions > 1)
        {
            const CListeningArea area (powers);
            const SSuggestion s = CSettingSuggester (powers).Suggest();
            record->setFrequency (s.setting.frequencyHz);
            record->setQ (s.setting.qPosition);
            record->setGain (s.setting.depthPosition);
            record->setArea (s, &area);
            record->setPositionPowers (powers);
        }
        return record;
    };

    auto areaBefore = areaRecord ({}, 2);
    measure (*areaBefore);
    const SKnobSetting s = SuggestionBanner::suggestionIn (*areaBefore).setting;
    ASSERT_TRUE (s.IsCut());
    ASSERT_TRUE (screen.getCheckButton()->isVisible()) << "an area's suggestion can be checked";
    click (screen.getCheckButton());
    EXPECT_EQ (line(), "Set the knobs on the left speaker's rear panel to " + Wording::settingOnScreen (s)
                           + ", then measure it again at the same 2 positions.");

    const auto linesBefore = checkLines().size();
    auto first = measuredRecord (quarveltest::withCut (spots[0], s), QuarvelAudioEngine::Left, random);
    measure (*first);
    EXPECT_EQ (line(), "Checking the setting: position 1 of 2 measured. Move the microphone to the next position and press "
                       "Add position.");
    EXPECT_EQ (checkLines().size(), linesBefore) << "half an area checks nothing";
    EXPECT_TRUE (screen.isCheckPending());

    auto areaAfter = areaRecord (s, 2);
    measure (*areaAfter);
    const auto check = CSettingCheck::Check (SMeasuredPower::Pooled (areaBefore->positionPowers()),
                                             SMeasuredPower::Pooled (areaAfter->positionPowers()), s);
    ASSERT_EQ (checkLines().size(), linesBefore + 1) << quarveltest::joined (logger.lines());
    EXPECT_TRUE (checkLines()[(int) linesBefore].contains ("(suggested " + settingInLog (s) + ")"));
    EXPECT_EQ (check.outcome, SSettingCheck::EOutcome::eWorks) << "the suggested cut, set in both spots";
    EXPECT_FALSE (screen.isCheckPending());
}

// Adding a position to a spot whose check is pending makes an area, no check: the check goes.
TEST_F (StepSixCheck, AddingAPositionIsNoCheckOfOneSpot)
{
    click (screen.getCheckButton());
    ASSERT_TRUE (screen.isCheckPending());
    recorder.actions.clear();
    click (screen.getAddPositionButton());
    EXPECT_FALSE (screen.isCheckPending());
    ASSERT_EQ (recorder.actions.size(), 1u);
    EXPECT_EQ (recorder.actions[0], AddPosition);
}
