// The measurement step: its layout, the speaker tick boxes, what its buttons send, the locking
// between beginningAnalysis and endingAnalysis, and what happens to the graph's curves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ListeningArea.h"
#include "MeasurementGrid.h"

#include "widgets/AudioRouteLine.h"
#include "widgets/BothSpeakersCard.h"
#include "widgets/GraphView.h"
#include "widgets/ListeningPositionsLine.h"
#include "widgets/MeasurementFailureBanner.h"
#include "MessageLoop.h"
#include "look/QuarvelSkin.h"
#include "ScreenTestSupport.h"
#include "CheckSettingSupport.h"
#include "widgets/ProgressSlider.h"
#include "audio/QuarvelAudioEngine.h"
#include "audio/SpeakerSetting.h"
#include "widgets/GraphNotice.h"
#include "screens/StepSix.h"
#include "widgets/SuggestionBanner.h"

namespace
{
using quarveltest::ActionRecorder;
using quarveltest::click;
using quarveltest::showsPicture;


/** Shows a made-up current curve on the graph, as a finished measurement would. */
void showCurve (GraphView* graph, float level)
{
    // The buffer is sized from the record itself, because setFFTData gets a bare pointer with no
    // length. Filling it with one level makes the curve flat, so a test may check any index and
    // expect that level.
    SpeakerSetting record;
    std::vector<float> values (record.fftDataSize(), level);
    record.setFFTData (values.data());
    // The graph is fed directly, without beginningAnalysis or endingAnalysis, so a curve appears
    // while the screen and the engine still hold no valid results. Tests read the curve back after
    // this local record is gone.
    graph->refresh (true, &record, &QuarvelAudioEngine::getInstance()->getMeasuredFreqs());
}

// Googletest builds a new fixture for each test, so every test starts with a screen in its first
// state and an empty list of actions. The engine is a singleton shared by the whole process, which
// is why some tests first assert that it has no valid results.
class StepSixTest : public ::testing::Test
{
protected:
    StepSix screen;
    ActionRecorder recorder;
    // Members are initialised in the order they are declared, so this has to stay below `screen`,
    // which it is taken from.
    GraphView* graph = screen.getGraphView();

    void SetUp() override { screen.setDelegate (&recorder); }

    // The controls that must be disabled while a measurement runs and enabled again afterwards.
    // The EQ Calculator button is left out on purpose: the locking test expects it to stay usable.
    std::vector<juce::Component*> lockable() const
    {
        return { screen.getMeasureButton(), screen.getFinishButton(), screen.getBackButton(), screen.getHoldButton(),
                 screen.getLeftCheckbox(), screen.getRightCheckbox(), screen.getBothCheckbox() };
    }
};
} // namespace

TEST_F (StepSixTest, ChildrenSitInTheirPlacesInZOrder)
{
    EXPECT_EQ (screen.getName(), "Step Six");
    EXPECT_EQ (screen.getWidth(), 1000);
    EXPECT_EQ (screen.getHeight(), 750);

    // One row of the expected layout. A null tooltip marks a child that is not checked as a
    // button, so its tooltip and text are skipped and both may be null.
    struct Child
    {
        juce::Component* component;
        const char* name;
        juce::Rectangle<int> bounds;
        const char* tooltip;
        const char* text; // a text never set is the button's name
    };
    // The rows stand in z-order, from back to front, as JUCE numbers children from the rearmost.
    // The order matters where children overlap: "Check my setting" (x 647 to 787, y 701 to 725)
    // lies inside the suggestion's strip (x 128 to 792, y 696 to 730), so it has to come later to
    // be drawn over it and get the clicks.
    const std::vector<Child> children {
        { screen.getFinishButton(), "Finish", { 880, 704, 103, 24 }, "Exit the application...", "new button" },
        { screen.getBackButton(), "Back", { 800, 704, 95, 24 }, "Go back to the previous step...", "new button" },
        { screen.getMeasureButton(), "Measure", { 404, 308, 191, 46 }, "Click to perform a room measurement...", "Measure" },
        { screen.getHoldButton(), "Hold", { 404, 382, 191, 46 }, "Click to hold the current measurement on screen...", "Hold Current" },
        { screen.getLeftCheckbox(), "Left", { 312, 256, 23, 21 }, "Measure the left speaker...", "Left" },
        { screen.getBothCheckbox(), "Both", { 572, 256, 23, 21 }, "Measure both speakers...", "Both" },
        { screen.getRightCheckbox(), "Right", { 828, 256, 23, 21 }, "Measure the right speaker...", "Right" },
        { screen.getLeftProgress(), "ProgressSlider", { 98, 454, 281, 9 }, nullptr, nullptr },
        { screen.getRightProgress(), "ProgressSlider", { 618, 454, 281, 9 }, nullptr, nullptr },
        { graph, "GraphView", { 77, 491, 862, 178 }, nullptr, nullptr },
        { screen.getBothProgress(), "ProgressSlider", { 358, 454, 281, 9 }, nullptr, nullptr },
        { screen.getEqCalculatorButton(), "EQ Calculator", { 22, 704, 95, 24 }, "Open the EQ Calculator...", "new button" },
        { screen.getSuggestionBanner(), "Suggestion", { 128, 696, 664, 34 }, nullptr, nullptr },
        { screen.getFailureBanner(), "Measurement failure", { 128, 696, 664, 34 }, nullptr, nullptr },
        { screen.getCheckButton(), "Check my setting", { 647, 701, 140, 24 },
          "Set the suggested knobs on the speaker, measure it again and see whether the setting works...", "Check my setting" },
        { screen.getOpenButton(), "Open", { 676, 60, 77, 24 }, "Open a saved measurement to compare it with this one...", "Open\u2026" },
        { screen.getSaveButton(), "Save", { 761, 60, 75, 24 }, "Save the current measurement as a text file...", "Save\u2026" },
        { screen.getSavePictureButton(), "Save picture", { 844, 60, 120, 24 }, "Save a picture of the graph...", "Save picture\u2026" },
        { screen.getSummaryCard(), "Both speakers", { 306, 53, 362, 38 }, nullptr, nullptr },
        { screen.getSaveSummaryButton(), "Save summary", { 528, 60, 133, 24 },
          "Save both speakers' curves and settings on one page to print or keep...", "Save summary\u2026" },
        { screen.getPositionsLine(), "Listening positions", { 36, 398, 668, 72 }, nullptr, nullptr },
        { screen.getAddPositionButton(), "Add position", { 708, 445, 112, 24 },
          "Move the microphone, then measure the same speaker again: the answer is worked out for all positions together...",
          "Add position" },
        { screen.getStartOverButton(), "Start over", { 826, 445, 86, 24 }, "Forget this speaker's positions and measure it afresh...",
          "Start over" },
        { screen.getRouteLine(), "Audio devices", { 250, 16, 440, 18 }, nullptr, nullptr },
        { screen.getNotice(), "Notice", {}, nullptr, nullptr },
    };
    // A child added to the screen needs a row here, at its own z position. Stopping on a different
    // count avoids a string of misleading mismatches from rows that have merely shifted by one.
    ASSERT_EQ (screen.getNumChildComponents(), (int) children.size());
    for (size_t i = 0; i < children.size(); ++i)
    {
        const auto& c = children[i];
        SCOPED_TRACE (c.name);
        EXPECT_EQ (screen.getChildComponent ((int) i), c.component);
        EXPECT_EQ (c.component->getName(), c.name);
        EXPECT_EQ (c.component->getBounds(), c.bounds);
        if (c.tooltip != nullptr)
        {
            // The table holds plain components, so the cast also proves that the child is a
            // button, and the assertion after it stops the test before a null pointer is used.
            auto* b = dynamic_cast<juce::Button*> (c.component);
            ASSERT_NE (b, nullptr);
            EXPECT_EQ (b->getTooltip(), c.tooltip);
            // The text is read as UTF-8 because some labels end in an ellipsis character, which is
            // outside ASCII.
            EXPECT_EQ (b->getButtonText(), juce::String (juce::CharPointer_UTF8 (c.text)));
        }
    }

    // A tick box has no over picture: unticked, it stays dim under the mouse.
    auto* right = screen.getRightCheckbox();
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // their pixels look alike. That works with the image cache below, which hands out the same
    // shared image for the same embedded data.
    EXPECT_TRUE (right->getOverImage() == right->getNormalImage());
    EXPECT_TRUE (right->getNormalImage() == juce::ImageCache::getFromMemory (StepSix::checkboxDim_png, StepSix::checkboxDim_pngSize));
    EXPECT_TRUE (right->getDownImage() == juce::ImageCache::getFromMemory (StepSix::checkboxLit_png, StepSix::checkboxLit_pngSize));
}

TEST_F (StepSixTest, FirstShowingHasLeftTickedNoBarsAndNoCurve)
{
    EXPECT_TRUE (screen.getIsCheckingLeft());
    EXPECT_FALSE (screen.getIsCheckingBoth());
    EXPECT_FALSE (screen.getIsCheckingRight());
    // The toggle state alone would not show what the user sees, so the drawn picture is compared
    // as well.
    EXPECT_TRUE (showsPicture (screen.getLeftCheckbox(), juce::ImageCache::getFromMemory (StepSix::checkboxLit_png, StepSix::checkboxLit_pngSize)));
    EXPECT_FALSE (screen.getLeftProgress()->isVisible());
    EXPECT_FALSE (screen.getRightProgress()->isVisible());
    EXPECT_FALSE (screen.getBothProgress()->isVisible());
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::HeldCurve));
    EXPECT_FALSE (screen.areResultsValid());
    for (auto* c : lockable())
        EXPECT_TRUE (c->isEnabled()) << c->getName();
}

TEST_F (StepSixTest, TickBoxesFormOneRadioGroupAndSendNothing)
{
    click (screen.getRightCheckbox());
    EXPECT_TRUE (screen.getIsCheckingRight());
    EXPECT_FALSE (screen.getIsCheckingLeft());
    EXPECT_FALSE (screen.getIsCheckingBoth());

    click (screen.getRightCheckbox()); // the ticked box stays ticked
    EXPECT_TRUE (screen.getIsCheckingRight());

    click (screen.getBothCheckbox());
    EXPECT_TRUE (screen.getIsCheckingBoth());
    EXPECT_FALSE (screen.getIsCheckingRight());
    EXPECT_FALSE (screen.getIsCheckingLeft());

    // The choice of speaker stays inside the screen. The delegate hears nothing of it, and the
    // ticked box is read through the getIsChecking methods.
    EXPECT_TRUE (recorder.actions.empty());
}

TEST_F (StepSixTest, ButtonsSendTheirActions)
{
    click (screen.getMeasureButton());
    click (screen.getBackButton());
    click (screen.getFinishButton());
    click (screen.getHoldButton());
    // Four clicks give three actions: Hold is handled by the screen itself, and Finish is sent as
    // Next. The order of the list is the order of the clicks.
    EXPECT_EQ (recorder.actions, (std::vector<StateAction> { Measure, Back, Next }));
}

TEST_F (StepSixTest, HoldFreezesTheCurrentCurveAndASecondHoldClearsTheGraph)
{
    showCurve (graph, 0.25f);
    click (screen.getHoldButton());
    EXPECT_TRUE (graph->shouldDrawCurve (GraphView::HeldCurve));
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::CurrentCurve));
    // The curve is flat, so index 100 stands for any other. The value shows that the held curve
    // took over the numbers of the current one, not just its visibility.
    EXPECT_FLOAT_EQ (graph->getCurveData (GraphView::HeldCurve)[100], 0.25f);

    // No new curve has arrived since the first Hold, which left the graph without a current one.
    // In that state Hold removes the held curve too.
    click (screen.getHoldButton());
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::HeldCurve));
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::CurrentCurve));
}

TEST_F (StepSixTest, AnalysisLocksAllButTheEqCalculatorAndKeepsTheHeldCurve)
{
    showCurve (graph, 0.5f);
    click (screen.getHoldButton());
    // The second curve has another level than the held one, so the check at the end can tell them
    // apart: 0.5 means the held curve survived, -0.5 would mean that the later curve had replaced
    // it.
    showCurve (graph, -0.5f);

    screen.enteringState();
    screen.beginningAnalysis();
    for (auto* c : lockable())
        EXPECT_FALSE (c->isEnabled()) << c->getName();
    EXPECT_TRUE (screen.getEqCalculatorButton()->isEnabled());
    // The current curve goes as soon as the analysis begins, so an old result cannot be taken for
    // the new one. The held curve stays for comparison.
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_TRUE (graph->shouldDrawCurve (GraphView::HeldCurve));

    // Locked buttons send nothing.
    click (screen.getMeasureButton());
    click (screen.getFinishButton());
    // A disabled box must ignore the click completely: besides sending nothing, it must not move
    // the tick away from the left speaker, which is checked below.
    click (screen.getRightCheckbox());
    EXPECT_TRUE (recorder.actions.empty());
    EXPECT_TRUE (screen.getIsCheckingLeft());

    // No measurement has succeeded in this process: the results are not valid and no current
    // curve comes back, but the held one stays.
    ASSERT_FALSE (QuarvelAudioEngine::getInstance()->hasValidTestResults());
    // Called without a record, this ends a run that brought no result. The controls must be
    // unlocked all the same, or the user could not try again.
    screen.endingAnalysis();
    for (auto* c : lockable())
        EXPECT_TRUE (c->isEnabled()) << c->getName();
    EXPECT_FALSE (screen.areResultsValid());
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_TRUE (graph->shouldDrawCurve (GraphView::HeldCurve));
    EXPECT_FLOAT_EQ (graph->getCurveData (GraphView::HeldCurve)[10], 0.5f);
}

TEST_F (StepSixTest, LeavingAndComingBackKeepsTheTickAndTheCurves)
{
    click (screen.getRightCheckbox());
    showCurve (graph, 0.1f);
    screen.exitingState();
    screen.enteringState();
    EXPECT_TRUE (screen.getIsCheckingRight());
    EXPECT_TRUE (graph->shouldDrawCurve (GraphView::CurrentCurve));
    // The curve was put straight on the graph, so a visible curve does not by itself make the
    // results valid.
    EXPECT_FALSE (screen.areResultsValid());
}

TEST_F (StepSixTest, SuggestionTextForEachSpeakerWithAndWithoutACut)
{
    struct Case
    {
        int frequency, q, depth;
        float now, predicted;
        int speaker;
        const char* text;
    };
    // The speaker is 0 for left, 1 for right and 2 for both. The expected cuts grow by 3 dB a
    // step, 1.5 + 3 x (depth - 1): depth 4 gives 10.5 dB and depth 6 gives 16.5 dB. Flatness is
    // rounded once to one decimal, so 2.449 becomes 2.4, where rounding through 2.45 could give
    // 2.5. A frequency of 0 means no cut, and the sentence then names neither the speaker nor a
    // prediction.
    const Case cases[] = {
        { 80, 6, 4, 1.66f, 0.31f, 0,
          "Suggested for the left speaker: 80 Hz \u00b7 Q 6 \u00b7 depth 4 (\u221210.5 dB) \u2014 flatness \u00b11.7 dB \u2192 \u00b10.3 dB" },
        { 120, 3, 1, 2.449f, 1.95f, 1,
          "Suggested for the right speaker: 120 Hz \u00b7 Q 3 \u00b7 depth 1 (\u22121.5 dB) \u2014 flatness \u00b12.4 dB \u2192 \u00b12.0 dB" },
        { 44, 1, 6, 4.0f, 0.96f, 2,
          "Suggested for both speakers: 44 Hz \u00b7 Q 1 \u00b7 depth 6 (\u221216.5 dB) \u2014 flatness \u00b14.0 dB \u2192 \u00b11.0 dB" },
        { 0, 0, 0, 0.81f, 0.81f, 0, "No cut needed (flatness \u00b10.8 dB)" },
        { 0, 0, 0, 0.8f, 0.8f, 2, "No cut needed (flatness \u00b10.8 dB)" },
    };
    for (const auto& c : cases)
    {
        SSuggestion s;
        s.setting.frequencyHz = c.frequency;
        s.setting.qPosition = c.q;
        s.setting.depthPosition = c.depth;
        s.flatnessNowDb = c.now;
        s.flatnessPredictedDb = c.predicted;
        // The expected texts hold characters outside ASCII, among them a true minus sign (U+2212)
        // instead of a hyphen, so they have to be read as UTF-8 to compare equal.
        const auto expected = juce::String (juce::CharPointer_UTF8 (c.text));
        EXPECT_EQ (SuggestionBanner::describe (s, c.speaker), expected);

        // The screen shows the same sentence, in the free strip under the graph.
        screen.getSuggestionBanner()->showSuggestion (s, c.speaker);
        // The banner is not cleared between the cases, so this also shows that a new suggestion
        // replaces the previous text.
        EXPECT_EQ (screen.getSuggestionBanner()->getText(), expected);
    }
}

TEST_F (StepSixTest, SuggestionShowsOnlyBetweenAMeasurementAndTheNextStartCoveringNothing)
{
    auto* banner = screen.getSuggestionBanner();
    EXPECT_FALSE (banner->isVisible()) << "nothing before any measurement";

    SSuggestion s;
    s.setting.frequencyHz = 80;
    s.setting.qPosition = 6;
    s.setting.depthPosition = 4;
    banner->showSuggestion (s, 0);
    EXPECT_TRUE (banner->isVisible());
    // This goes through hidden children as well, since they may appear while the banner shows. The
    // strip from x 128 to 792 fits between the EQ Calculator button, which ends at 117, and the
    // Back button, which starts at 800. The notice has empty bounds here, and an empty rectangle
    // intersects nothing.
    for (auto* other : screen.getChildren())
    {
        // The failure line takes the same place, never at the same time; "Check my setting"
        // lies over the card's right end, which the text leaves free while it shows.
        if (other == banner || other == screen.getFailureBanner() || other == screen.getCheckButton())
            continue;
        EXPECT_FALSE (banner->getBounds().intersects (other->getBounds())) << other->getName();
    }

    screen.beginningAnalysis();
    EXPECT_FALSE (banner->isVisible());
    // The text has to go too, not just the banner's visibility, so that getText cannot return a
    // suggestion from an earlier measurement.
    EXPECT_TRUE (banner->getText().isEmpty());

    // A measurement that did not succeed brings none back.
    banner->showSuggestion (s, 0);
    screen.beginningAnalysis();
    ASSERT_FALSE (QuarvelAudioEngine::getInstance()->hasValidTestResults());
    screen.endingAnalysis();
    EXPECT_FALSE (banner->isVisible());
}

TEST_F (StepSixTest, FailureLineSaysWhyUntilTheNextMeasurementStarts)
{
    auto* line = screen.getFailureBanner();
    EXPECT_FALSE (line->isVisible()) << "nothing before any measurement";

    const juce::String noDevice ("No audio output or input device found. Connect your audio interface and measure again.");
    const juce::String deviceFailed ("The audio device failed or was disconnected. Check its connection and measure again.");
    const juce::String noSignal ("No usable signal from the microphone. Check the cable, phantom power and the input gain.");
    const juce::String other ("The measurement could not be completed. Please measure again.");
    struct Case
    {
        int code;
        juce::String text;
    };
    // Several codes share a sentence: 3 and 4 both tell of a failed device, while 2 and 5 get the
    // general text. A run that stopped by itself has its own code and sentence.
    const Case cases[] = {
        { 1, noDevice }, { 3, deviceFailed }, { 4, deviceFailed }, { 6, noSignal },
        { 2, other }, { 5, other },
        { QuarvelAudioEngine::kRunFailed, "The measuring process stopped unexpectedly. Please measure again." },
    };
    SSuggestion s;
    // The suggestion serves here just to make the banner visible, so its other values can keep
    // their defaults.
    s.setting.frequencyHz = 80;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        // The suggestion is shown first so that the check below sees the failure hide it. With a
        // banner that was hidden already, that check would prove nothing.
        screen.getSuggestionBanner()->showSuggestion (s, 0);
        screen.showMeasurementFailure (c.code);
        EXPECT_TRUE (line->isVisible());
        EXPECT_EQ (line->getText(), c.text);
        EXPECT_FALSE (screen.getSuggestionBanner()->isVisible()) << "the failure takes the suggestion's place";
        // One line: it fits beside the mark at the smallest size the line may shrink to.
        EXPECT_LE (QuarvelSkin::artworkFont (10.5f).getStringWidthFloat (c.text), (float) line->getWidth() - 42.0f);

        screen.beginningAnalysis();
        EXPECT_FALSE (line->isVisible()) << "a new measurement clears it";
        EXPECT_TRUE (line->getText().isEmpty());
        // Ends the run begun above, so the next case starts from an unlocked screen.
        screen.endingAnalysis();
    }

    // A success says nothing here.
    screen.showMeasurementFailure (0);
    // Code 0 stands for success, so it must not fall through to the general failure text.
    EXPECT_FALSE (line->isVisible());
}

TEST_F (StepSixTest, EachBarFollowsItsOwnStartMessageAndHidesOnFinish)
{
    auto* engine = QuarvelAudioEngine::getInstance();
    struct Case
    {
        juce::String message;
        ProgressSlider* bar;
    };
    // The noise message belongs to no bar, which the null pointer says. In the check below no bar
    // equals null, so that row expects all three to be hidden.
    const std::vector<Case> cases { { QuarvelAudioEngine::sMeasureLeftAudio, screen.getLeftProgress() },
                                    { QuarvelAudioEngine::sMeasureRightAudio, screen.getRightProgress() },
                                    { QuarvelAudioEngine::sMeasureBothAudio, screen.getBothProgress() },
                                    { QuarvelAudioEngine::sMeasureNoise, nullptr } };
    ProgressSlider* const bars[] = { screen.getLeftProgress(), screen.getRightProgress(), screen.getBothProgress() };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Action messages are delivered later, through the message loop, so the bars cannot change
        // before the loop has been pumped. With a bar to expect, the test waits until it shows;
        // with none there is nothing to wait for, so it gives a wrong bar a short time to appear.
        engine->sendActionMessage (c.message);
        if (c.bar != nullptr)
            ASSERT_TRUE (quarveltest::pumpUntil ([&] { return c.bar->isVisible(); }, 2000));
        else
            quarveltest::pumpFor (100);
        for (auto* bar : bars)
            EXPECT_EQ (bar->isVisible(), bar == c.bar);

        engine->sendActionMessage (QuarvelAudioEngine::sFinishAudio);
        // Hiding arrives through the message loop as well. Waiting for all three bars also keeps
        // one case from leaking into the next.
        EXPECT_TRUE (quarveltest::pumpUntil ([&] {
            return ! bars[0]->isVisible() && ! bars[1]->isVisible() && ! bars[2]->isVisible();
        }, 2000));
    }
}

namespace
{
// A record as a measurement at the `positions`-th microphone position of an area leaves it: the
// positions' peaks at 80 Hz grow by 3 dB from one position to the next.
void fillAreaRecord (SpeakerSetting& record, int positions, int speaker)
{
    std::vector<SMeasuredPower> powers;
    for (int p = 0; p < positions; ++p)
    {
        SMeasuredPower power;
        for (int i = 0; i < SMeasurementGrid::kPowerLines; ++i)
        {
            const double hz = i * (double) SMeasurementGrid::kLineSpacingHz;
            power.averaged.push_back (1.0 + (std::pow (10.0, (6.0 + 3.0 * p) / 10.0) - 1.0) * std::exp (-std::pow (std::log2 (hz / 80.0 + 1e-9) / 0.2, 2.0)));
        }
        powers.push_back (power);
    }
    const CListeningArea area (powers);
    std::vector<float> values (record.fftDataSize(), 0.0f);
    // The area's curve sets the number of values copied, and the rest of the buffer stays 0. The
    // curve must not be longer than the record's FFT data, or this would write past the end.
    for (size_t i = 0; i < area.Curve().size(); ++i)
        values[i] = (float) area.Curve()[i];
    SSuggestion s;
    s.setting = { 80, 6, 4 };
    s.positions = positions;
    // The same knobs as in the suggestion above, so that the record's settings and its suggestion
    // agree.
    record.setSettings (80, 6, 4, values.data());
    record.setSpeaker (speaker);
    // The record's own power is that of the newest position, while the area covers all of them.
    // `positions` must be at least 1, as back() on an empty vector is undefined.
    record.setPower (powers.back());
    // A single position is no area yet, so a null pointer is passed, and the test below expects no
    // band for it.
    record.setArea (s, positions > 1 ? &area : nullptr);
}
} // namespace

// After each measurement the row above the graph tells which position of the speaker's area it
// was and offers the next; an area of two or more shows its positions' band and can be started
// over. Its suggestion can be checked like one spot's.
TEST_F (StepSixTest, AnAreaShowsItsPositionsAndOffersTheNext)
{
    auto* line = screen.getPositionsLine();
    auto* add = screen.getAddPositionButton();
    auto* over = screen.getStartOverButton();
    const auto& freqs = QuarvelAudioEngine::getInstance()->getMeasuredFreqs();
    EXPECT_FALSE (line->isVisible()) << "nothing before any measurement";

    struct Case
    {
        int positions;
        bool band, addOffered, startOver, checkOffered;
    };
    // One position has no band and nothing to start over. From two on both are there, tried here
    // with three. At the maximum no further position is offered, but starting over still is.
    const Case cases[] = {
        { 1, false, true, false, true },
        { 3, true, true, true, true },
        { ListeningPositionsLine::kMaxPositions, true, false, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.positions);
        SpeakerSetting record;
        fillAreaRecord (record, c.positions, QuarvelAudioEngine::Right);
        screen.beginningAnalysis();
        EXPECT_FALSE (line->isVisible()) << "the progress bars run there";
        // The record is handed over directly, so the screen can be tested without running the
        // engine or any audio device.
        screen.endingAnalysis (&record, freqs, MeasurementOutcome::measured);
        EXPECT_TRUE (line->isVisible());
        EXPECT_EQ (line->getPositions(), c.positions);
        EXPECT_EQ (graph->shouldDrawPositionBand(), c.band);
        EXPECT_EQ (add->isVisible(), c.addOffered);
        EXPECT_EQ (over->isVisible(), c.startOver);
        EXPECT_EQ (screen.getCheckButton()->isVisible(), c.checkOffered);
        // The left box is still ticked from the first showing, so the speaker must come from the
        // record and not from the tick boxes.
        EXPECT_EQ (screen.getAreaSpeaker(), (int) QuarvelAudioEngine::Right);
        // Comparing two truth values checks both directions: three positions must be mentioned as
        // "over 3 positions", and a single one must not be mentioned at all.
        EXPECT_TRUE (screen.getSuggestionBanner()->getText().contains ("over " + juce::String (c.positions) + " positions") == (c.positions > 1));
    }

    // The next position is the shown speaker's, whichever box is ticked.
    screen.getLeftCheckbox()->setToggleState (true, juce::sendNotification);
    SpeakerSetting record;
    // Back to three positions, because the last case reached the maximum, where the button clicked
    // below is hidden.
    fillAreaRecord (record, 3, QuarvelAudioEngine::Right);
    screen.endingAnalysis (&record, freqs, MeasurementOutcome::measured);
    EXPECT_TRUE (quarveltest::screenshotIfAsked (screen, "listening-area.png"));
    recorder.actions.clear();
    click (add);
    ASSERT_EQ (recorder.actions.size(), 1u);
    EXPECT_EQ (recorder.actions[0], AddPosition);
    // The click has moved the tick from left to right, so that the next measurement is made on the
    // speaker the area belongs to.
    EXPECT_TRUE (screen.getIsCheckingRight());

    // Starting over forgets the area and its curve.
    click (over);
    EXPECT_FALSE (line->isVisible());
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_FALSE (graph->shouldDrawPositionBand());
    EXPECT_FALSE (screen.getSuggestionBanner()->isVisible());
    // -1 says that no speaker's area is shown; it cannot be 0, which is the left speaker's index
    // elsewhere in this test file.
    EXPECT_EQ (screen.getAreaSpeaker(), -1);
    EXPECT_EQ (QuarvelAudioEngine::getInstance()->getPositions (QuarvelAudioEngine::Right), 0);
}
