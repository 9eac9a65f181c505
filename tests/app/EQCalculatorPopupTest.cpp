// The EQ calculator: spinners and knobs follow each other without feeding back, typed values are
// clamped, and the simulated curve is recomputed only when the whole-number settings change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "widgets/DepthKnob.h"
#include "screens/EQCalculatorPopup.h"
#include "widgets/FreqKnob.h"
#include "widgets/GraphView.h"
#include "MessageLoop.h"
#include "widgets/QKnob.h"
#include "audio/QuarvelAudioEngine.h"
#include "look/QuarvelSkin.h"
#include "ScreenTestSupport.h"
#include "SettingSuggester.h"
#include "audio/SpeakerSetting.h"
#include "MeasurementGrid.h"

namespace
{
/** Counts the change notifications each slider it listens to sends. */
struct NotificationCounter : juce::Slider::Listener
{
    // Keyed by slider, so an entry exists only once that slider has notified; silent sliders add
    // nothing and the total starts at 0.
    std::map<juce::Slider*, int> counts;
    void sliderValueChanged (juce::Slider* s) override { ++counts[s]; }
    int total() const
    {
        int n = 0;
        for (const auto& c : counts)
            n += c.second;
        return n;
    }
};

// JUCE keeps a slider's number box as a Label child, so the first Label found is taken. Returns
// nullptr if the slider has none, which callers must check before using it.
juce::Label* textBoxOf (juce::Slider* s)
{
    for (auto* child : s->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// Fixture for the popup opened without a measurement. The order matters: the skin goes in before
// the popup is built, and the popup goes away before the skin is withdrawn.
class EQCalculatorPopupTest : public ::testing::Test
{
protected:
    // The application installs the skin at start-up; it makes the spinners' number boxes.
    QuarvelSkin skin;
    std::unique_ptr<EQCalculatorPopup> popup;
    // Borrowed from the popup, as is the graph; both pointers dangle once TearDown has reset it.
    QuarvelSpeakerSettingWidget* widget = nullptr;
    GraphView* graph = nullptr;
    // Two counters, so that a failure tells which side was notified: the spinners or the knobs.
    // They stay at 0 until listenForEchoes() registers them.
    NotificationCounter spinnerEchoes, knobEchoes;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&skin);
        popup = std::make_unique<EQCalculatorPopup>();
        widget = popup->getSettingWidget();
        graph = popup->getGraphView();
    }

    void TearDown() override
    {
        // The popup's components use the default look, so they are destroyed while it is still the
        // skin. Passing nullptr afterwards puts JUCE's own look back before the skin member dies.
        popup.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Call this before changing any value, since earlier notifications are not counted. The knobs
    // are cast to juce::Slider* because the initializer list needs one common type.
    void listenForEchoes()
    {
        for (auto* s : { popup->getQSlider(), popup->getFreqSlider(), popup->getDepthSlider() })
            s->addListener (&spinnerEchoes);
        for (juce::Slider* k : { (juce::Slider*) widget->getQKnob(), (juce::Slider*) widget->getFreqKnob(),
                                 (juce::Slider*) widget->getDepthKnob() })
            k->addListener (&knobEchoes);
    }

    /** The curve the engine simulates for these settings. */
    static juce::Array<float> expectedCurve (int frequency, int q, int depth)
    {
        // Needed only to complete the call; the tests compare the returned array. The engine takes
        // frequency before Q, whereas the widget's Settings take Q first.
        juce::Array<float> freqs;
        return QuarvelAudioEngine::getInstance()->getSimulatedEQCurve (frequency, q, depth, freqs);
    }

    juce::Array<float> shownCurve() const { return graph->getCurveData (GraphView::CurrentCurve); }
};
} // namespace

TEST_F (EQCalculatorPopupTest, OpensAtDefaultsWithTheMatchingCurve)
{
    EXPECT_EQ (popup->getWidth(), 806);
    EXPECT_EQ (popup->getHeight(), 569);
    EXPECT_EQ (popup->getQSlider()->getValue(), 1.0);
    EXPECT_EQ (popup->getFreqSlider()->getValue(), 40.0);
    EXPECT_EQ (popup->getDepthSlider()->getValue(), 1.0);
    EXPECT_TRUE (widget->getSettings() == QuarvelSpeakerSettingWidget::Settings());

    ASSERT_TRUE (graph->shouldDrawCurve (GraphView::CurrentCurve));
    EXPECT_EQ (shownCurve().size(), 16384);
    EXPECT_TRUE (shownCurve() == expectedCurve (40, 1, 1));
    // Without a measurement: only the cut, no suggestion and no flatness.
    EXPECT_FALSE (popup->hasMeasurement());
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::MeasuredCurve));
    EXPECT_FALSE (graph->shouldDrawCurve (GraphView::PredictedCurve));
    EXPECT_FALSE (popup->getSuggestedButton()->isVisible());
    EXPECT_TRUE (popup->getFlatnessText().isEmpty());

    // Children in z-order at their places.
    const juce::Rectangle<int> bounds[] = { { 226, 160, 368, 88 }, { 250, 260, 80, 26 }, { 382, 260, 80, 26 },
                                            { 502, 260, 80, 26 },  { 111, 322, 609, 176 }, { 618, 260, 118, 26 } };
    // Paired by index with the bounds above, from the back of the z-order to the front. The
    // suggestion button is a child even while invisible, hence six and not five.
    const juce::Component* children[] = { widget, popup->getQSlider(), popup->getFreqSlider(),
                                          popup->getDepthSlider(), graph, popup->getSuggestedButton() };
    ASSERT_EQ (popup->getNumChildComponents(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (popup->getChildComponent (i), children[i]);
        EXPECT_EQ (children[i]->getBounds(), bounds[i]);
    }
    EXPECT_EQ (graph->getName(), "GraphView");
    EXPECT_EQ (popup->getFreqSlider()->getTooltip(), "Type or spin the desired frequency value...");
    EXPECT_EQ (popup->getQSlider()->getSliderStyle(), juce::Slider::IncDecButtons);
    // A missing box also fails here, because dynamic_cast of nullptr gives nullptr.
    EXPECT_NE (dynamic_cast<SpinnerLabel*> (textBoxOf (popup->getQSlider())), nullptr);
}

TEST_F (EQCalculatorPopupTest, SpinnerTurnsItsKnobWithoutAnEcho)
{
    listenForEchoes();
    // Synchronous notification runs the listeners before setValue returns, so whatever they do
    // directly has happened by the next line.
    popup->getFreqSlider()->setValue (100.0, juce::sendNotificationSync);
    popup->getQSlider()->setValue (3.0, juce::sendNotificationSync);
    popup->getDepthSlider()->setValue (5.0, juce::sendNotificationSync);
    quarveltest::pumpFor (50); // an asynchronous echo would arrive here

    EXPECT_EQ (widget->getFreqKnob()->getValue(), 100.0);
    EXPECT_EQ (widget->getQKnob()->getValue(), 3.0);
    EXPECT_EQ (widget->getDepthKnob()->getValue(), 5.0);
    // juce::Image compares by shared pixel data, not by pixel values, so this holds only if the
    // knob hands out the very image kept in the cache for position 100; an identical-looking copy
    // would fail.
    EXPECT_TRUE (widget->getFreqKnob()->getImageForValue (widget->getFreqKnob()->getValue())
                 == juce::ImageCache::getFromMemory (FreqKnob::freq_100_png, FreqKnob::freq_100_pngSize));
    EXPECT_EQ (knobEchoes.total(), 0);
    EXPECT_EQ (spinnerEchoes.total(), 3); // only the test's own three changes

    EXPECT_TRUE (shownCurve() == expectedCurve (100, 3, 5));
    // Guards the line above: if the engine gave the same curve for any settings, that comparison
    // would prove nothing.
    EXPECT_FALSE (shownCurve() == expectedCurve (40, 1, 1));
}

TEST_F (EQCalculatorPopupTest, KnobTurnsItsSpinnerWithoutAnEcho)
{
    listenForEchoes();
    // A fractional value tells truncation from rounding: 150.7 must show as 150, where rounding
    // would give 151.
    widget->getFreqKnob()->setValue (150.7, juce::sendNotificationSync);
    widget->getDepthKnob()->setValue (4.2, juce::sendNotificationSync);
    quarveltest::pumpFor (50);

    EXPECT_EQ (popup->getFreqSlider()->getValue(), 150.0); // truncated, not rounded
    EXPECT_EQ (popup->getDepthSlider()->getValue(), 4.0);
    EXPECT_EQ (popup->getQSlider()->getValue(), 1.0);
    EXPECT_EQ (spinnerEchoes.total(), 0);
    // One for each of the two setValue calls above; a spinner writing back to its knob would raise
    // the count.
    EXPECT_EQ (knobEchoes.total(), 2);
    EXPECT_EQ (widget->getFreqKnob()->getValue(), 150.7) << "the knob is not snapped back by its spinner";

    EXPECT_TRUE (shownCurve() == expectedCurve (150, 1, 4));
}

TEST_F (EQCalculatorPopupTest, CurveIsRecomputedOnlyWhenTheWholeNumberSettingsChange)
{
    // Sets the whole-number frequency to 120, the state that the next steps must not leave.
    widget->getFreqKnob()->setValue (120.2, juce::sendNotificationSync);
    ASSERT_TRUE (shownCurve() == expectedCurve (120, 1, 1));

    // Clear the graph behind the popup's back: only a recomputation would draw a curve again.
    graph->refresh (false, nullptr, nullptr);
    // 120.9 still truncates to 120, so neither this notification nor the unforced refresh below
    // may redraw the emptied graph.
    widget->getFreqKnob()->setValue (120.9, juce::sendNotificationSync);
    popup->refreshGraph (false);
    EXPECT_TRUE (shownCurve().isEmpty());

    // Crossing to 121 changes the whole-number setting, so the knob's own notification is enough
    // to bring the curve back.
    widget->getFreqKnob()->setValue (121.0, juce::sendNotificationSync);
    EXPECT_TRUE (shownCurve() == expectedCurve (121, 1, 1));

    graph->refresh (false, nullptr, nullptr);
    // The settings are still 121, 1, 1; passing true forces the recomputation that false skipped
    // above.
    popup->refreshGraph (true);
    EXPECT_TRUE (shownCurve() == expectedCurve (121, 1, 1));
}

TEST_F (EQCalculatorPopupTest, TypedValuesAreClampedToTheRanges)
{
    struct Case
    {
        juce::Slider* spinner;
        const char* typed;
        double shown;
    };
    // The rows run in order on one popup and their values carry over, which the final check relies
    // on: Q ends at 6, frequency at 87 after 280 and 40, depth at 1. Depth already stands at 1, so
    // typing 0 changes no value, yet the box must still go back from 0 to 1.
    const Case cases[] = { { popup->getQSlider(), "7", 6.0 },      { popup->getFreqSlider(), "300", 280.0 },
                           { popup->getFreqSlider(), "12", 40.0 }, { popup->getDepthSlider(), "0", 1.0 },
                           { popup->getFreqSlider(), "87", 87.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto* box = textBoxOf (c.spinner);
        ASSERT_NE (box, nullptr);
        // Notifying from setText sends the text down the same path as a finished edit in the box,
        // so the slider parses and clamps it.
        box->setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (c.spinner->getValue(), c.shown);
        EXPECT_EQ (box->getText(), juce::String ((int) c.shown));
    }
    // Settings are given as Q, frequency, depth; expectedCurve below takes frequency, Q, depth.
    EXPECT_TRUE (widget->getSettings() == QuarvelSpeakerSettingWidget::Settings (6, 87, 1));
    EXPECT_TRUE (shownCurve() == expectedCurve (87, 6, 1));
}

namespace
{
// A room with a narrow peak, +8 dB at 80 Hz a quarter octave wide, as a measurement's result
// record carries it: the spectrum in dB / 20 and the suggestion the engine works out for it.
std::unique_ptr<SpeakerSetting> measuredRoom (float peakDb, int speaker)
{
    auto record = std::make_unique<SpeakerSetting>();
    const float spacing = SMeasurementGrid::kLineSpacingHz;
    std::vector<float> spectrum (record->fftDataSize());
    for (size_t i = 0; i < spectrum.size(); ++i)
    {
        // Distance from the peak in octaves. Bin 0 lies at 0 Hz, where log2 has no finite value,
        // so -10 octaves stands in; the bell there is exp(-800), which is 0 in a float.
        const float octaves = i == 0 ? -10.0f : std::log2 ((float) i * spacing / 80.0f);
        // A bell curve with a standard deviation of 0.25 octave. For peakDb 8, a line at 80 Hz
        // stores 8 / 20 = 0.4, and one near 95 Hz, a quarter octave up, stores about 4.85 / 20 =
        // 0.24.
        spectrum[i] = peakDb * std::exp (-0.5f * (octaves / 0.25f) * (octaves / 0.25f)) / 20.0f;
    }
    // The suggester gets the same dB / 20 values that the record stores, so the suggestion and the
    // drawn curve describe one room.
    const SSuggestion s = CSettingSuggester (spectrum.data(), (int) spectrum.size(), spacing).Suggest();
    record->setSettings (s.setting.frequencyHz, s.setting.qPosition, s.setting.depthPosition, spectrum.data());
    record->setFlatnessNow (s.flatnessNowDb);
    record->setFlatnessPredicted (s.flatnessPredictedDb);
    record->setSpeaker (speaker);
    return record;
}

// Fixture for the popup opened on a measured room whose suggestion is a cut at 80 Hz. The record
// is declared before the popup and so outlives it.
class EQCalculatorWithMeasurement : public ::testing::Test
{
protected:
    QuarvelSkin skin;
    std::unique_ptr<SpeakerSetting> record = measuredRoom (8.0f, QuarvelAudioEngine::Right);
    std::unique_ptr<EQCalculatorPopup> popup;

    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&skin);
        // The tests below have 80 Hz written into their expectations. A fatal failure in SetUp
        // makes googletest skip the test body, so they never run on another suggestion or on a
        // null popup.
        ASSERT_EQ (record->frequency(), 80) << "the room's peak is at 80 Hz";
        popup = std::make_unique<EQCalculatorPopup> (record.get());
        // The record may change while the popup is open: the popup keeps its own copy.
        std::vector<float> silence (record->fftDataSize(), 0.0f);
        // Wiped only after the popup is built, so a popup that read its settings or spectrum from
        // the record later would show a different suggestion or curve.
        record->setSettings (0, 0, 0, silence.data());
    }

    void TearDown() override
    {
        popup.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Taken from the popup, since the record's settings are zero by now, and reordered from the
    // suggestion's fields to Q, frequency, depth.
    QuarvelSpeakerSettingWidget::Settings suggested() const
    {
        const auto& s = popup->getSuggestion().setting;
        return { s.qPosition, s.frequencyHz, s.depthPosition };
    }

    juce::String expectedFlatness (float now, float predicted) const
    {
        // The text holds non-ASCII characters, which juce::String accepts from a char literal only
        // through CharPointer_UTF8. Both numbers get one decimal: 2.5 and 0.8 give "flatness ±2.5
        // dB now → ±0.8 dB predicted".
        return juce::String (juce::CharPointer_UTF8 ("flatness \xc2\xb1")) + juce::String (now, 1)
               + juce::String (juce::CharPointer_UTF8 (" dB now \xe2\x86\x92 \xc2\xb1")) + juce::String (predicted, 1)
               + " dB predicted";
    }
};

// The values index the tally array in the drawing test, so its size must match the number of
// entries here.
enum class Ink
{
    grey,
    blue,
    green,
    other
};

// Sorts a pixel by rough colour. Blends that meet no threshold count as other, so soft curve edges
// may drop out. For example, (40, 160, 70) is green because 160 exceeds both 40 + 50 and 70 + 30.
Ink inkOf (juce::Colour c)
{
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    if (b > 200 && r < 80 && g < 80)
        return Ink::blue;
    if (g > 120 && g > r + 50 && g > b + 30)
        return Ink::green;
    // Dark and nearly neutral: (100, 105, 110) passes with a maximum of 110 and a spread of 10.
    // Black passes too, so dark lines or text count as grey.
    if (std::max ({ r, g, b }) < 130 && std::max ({ r, g, b }) - std::min ({ r, g, b }) < 12)
        return Ink::grey;
    return Ink::other;
}
} // namespace

TEST_F (EQCalculatorWithMeasurement, OpensOnTheSuggestionAndDrawsThreeCurves)
{
    ASSERT_TRUE (popup->hasMeasurement());
    EXPECT_TRUE (popup->getSettingWidget()->getSettings() == suggested());
    EXPECT_EQ (popup->getFreqSlider()->getValue(), 80.0);
    EXPECT_EQ (popup->getSuggestionText(),
               juce::String (juce::CharPointer_UTF8 ("80 Hz \xc2\xb7 Q ")) + juce::String (suggested().q)
                   + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 depth ")) + juce::String (suggested().depth));
    EXPECT_TRUE (popup->getSuggestedButton()->isVisible());
    EXPECT_EQ (popup->getSuggestedButton()->getBounds(), juce::Rectangle<int> (618, 260, 118, 26));

    // The graph: the measured peak in grey high up at 80 Hz, the blue cut's lowest point there too,
    // and the green prediction near 0 dB in that column. Rows: +20 dB at the top, 0 dB at 88.
    auto* graph = popup->getGraphView();
    // The snapshot starts at the graph's top left corner, so image columns and rows are the
    // graph's own coordinates and its frequency conversions apply directly.
    const auto shot = popup->createComponentSnapshot (graph->getBounds());
    const int column80 = juce::roundToInt (graph->getFreqAsPixelPos (80));
    int inks[4] = {};
    // Starting values no pixel can have: the height lets the first grey pixel win the minimum, and
    // -1 means none found.
    int greyTop = shot.getHeight(), blueBottom = -1, blueBottomX = -1, greenAt80 = -1;
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const Ink ink = inkOf (shot.getPixelAt (x, y));
            ++inks[(int) ink];
            if (ink == Ink::grey && std::abs (x - column80) <= 1)
                greyTop = std::min (greyTop, y);
            // Strictly lower only, so along a flat bottom the leftmost pixel of the lowest row is
            // kept; the 8 Hz tolerance below leaves room for that.
            if (ink == Ink::blue && y > blueBottom)
                blueBottom = y, blueBottomX = x;
            // Rows are scanned from the top, so the last assignment leaves the lowest green pixel
            // near the column.
            if (ink == Ink::green && std::abs (x - column80) <= 1)
                greenAt80 = y;
        }
    EXPECT_GT (inks[(int) Ink::grey], 200);
    EXPECT_GT (inks[(int) Ink::blue], 200);
    EXPECT_GT (inks[(int) Ink::green], 200);
    // 20 dB span 88 rows, so +8 dB lies 0.4 * 88 = 35.2 rows above the middle, at row 52.8; 4 rows
    // are about 0.9 dB.
    EXPECT_NEAR (greyTop, 88 - 0.4 * 88, 4) << "+8 dB";
    EXPECT_NEAR (graph->getFreqAtPixelPos (blueBottomX), 80, 8);
    EXPECT_NEAR (greenAt80, 88, 16) << "within 3.5 dB of the middle";

    // The flatness now and as predicted for the suggested setting, as the record gave them.
    EXPECT_EQ (popup->getFlatnessText(),
               expectedFlatness (measuredRoom (8.0f, 1)->flatnessNow(), measuredRoom (8.0f, 1)->flatnessPredicted()));
}

TEST_F (EQCalculatorWithMeasurement, SuggestedButtonTurnsTheKnobsBack)
{
    const auto atSuggestion = popup->getFlatnessText();
    // Kept from before the knobs move, so the test can show both that the prediction changes and
    // that it comes back exactly.
    const auto predictedAtSuggestion = popup->getGraphView()->getCurveData (GraphView::PredictedCurve);

    popup->getFreqSlider()->setValue (160.0, juce::sendNotificationSync);
    popup->getDepthSlider()->setValue (1.0, juce::sendNotificationSync);
    EXPECT_TRUE (popup->getSettingWidget()->getSettings() != suggested());
    EXPECT_NE (popup->getFlatnessText(), atSuggestion) << "a cut at 160 Hz leaves the 80 Hz peak";
    EXPECT_FALSE (popup->getGraphView()->getCurveData (GraphView::PredictedCurve) == predictedAtSuggestion);

    quarveltest::click (popup->getSuggestedButton());
    EXPECT_TRUE (popup->getSettingWidget()->getSettings() == suggested());
    EXPECT_EQ (popup->getFreqSlider()->getValue(), 80.0);
    EXPECT_EQ (popup->getDepthSlider()->getValue(), (double) suggested().depth);
    // The text matches to one decimal, while the curve below must match in each sample.
    EXPECT_EQ (popup->getFlatnessText(), atSuggestion);
    EXPECT_TRUE (popup->getGraphView()->getCurveData (GraphView::PredictedCurve) == predictedAtSuggestion);
}

// Written without a fixture because the record differs; the inner braces do the work of TearDown,
// destroying the popup before the default look is reset.
TEST (EQCalculatorNoCut, OpensOnTheDefaultKnobsWithoutTheButton)
{
    QuarvelSkin skin;
    juce::LookAndFeel::setDefaultLookAndFeel (&skin);
    {
        // A peak too small to be worth a cut.
        const auto record = measuredRoom (0.6f, QuarvelAudioEngine::Left);
        // Frequency 0 in the record means that no cut is suggested; the rest of the test depends
        // on it.
        ASSERT_EQ (record->frequency(), 0);
        EQCalculatorPopup popup (record.get());

        EXPECT_TRUE (popup.getSettingWidget()->getSettings() == QuarvelSpeakerSettingWidget::Settings());
        EXPECT_FALSE (popup.getSuggestedButton()->isVisible());
        EXPECT_EQ (popup.getSuggestionText(), "no cut needed");
        EXPECT_TRUE (popup.getFlatnessText().startsWith (juce::String (juce::CharPointer_UTF8 ("flatness \xc2\xb1"))
                                                         + juce::String (record->flatnessNow(), 1) + " dB now"));
        // Having a measurement is what brings the measured and predicted curves, even with no cut
        // to suggest; without one only the current curve is drawn.
        for (auto id : { GraphView::MeasuredCurve, GraphView::CurrentCurve, GraphView::PredictedCurve })
            EXPECT_TRUE (popup.getGraphView()->shouldDrawCurve (id)) << (int) id;
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
