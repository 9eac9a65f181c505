// The EQ calculator: spinners and knobs follow each other without feeding back, typed values are
// clamped, and the simulated curve is recomputed only when the whole-number settings change.
#include <gtest/gtest.h>

#include <map>

#include "DepthKnob.h"
#include "EQCalculatorPopup.h"
#include "FreqKnob.h"
#include "GraphView.h"
#include "MessageLoop.h"
#include "QKnob.h"
#include "QuarvelAudioEngine.h"
#include "QuarvelSkin.h"

namespace
{
/** Counts the change notifications each slider it listens to sends. */
struct NotificationCounter : juce::Slider::Listener
{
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

juce::Label* textBoxOf (juce::Slider* s)
{
    for (auto* child : s->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

class EQCalculatorPopupTest : public ::testing::Test
{
protected:
    // The application installs the skin at start-up; it makes the spinners' number boxes.
    QuarvelSkin skin;
    std::unique_ptr<EQCalculatorPopup> popup;
    QuarvelSpeakerSettingWidget* widget = nullptr;
    GraphView* graph = nullptr;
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
        popup.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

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

    // Children in z-order at their places.
    const juce::Rectangle<int> bounds[] = { { 226, 160, 368, 88 }, { 250, 260, 80, 26 }, { 382, 260, 80, 26 },
                                            { 502, 260, 80, 26 },  { 111, 322, 609, 176 } };
    const juce::Component* children[] = { widget, popup->getQSlider(), popup->getFreqSlider(),
                                          popup->getDepthSlider(), graph };
    ASSERT_EQ (popup->getNumChildComponents(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (popup->getChildComponent (i), children[i]);
        EXPECT_EQ (children[i]->getBounds(), bounds[i]);
    }
    EXPECT_EQ (graph->getName(), "GraphView");
    EXPECT_EQ (popup->getFreqSlider()->getTooltip(), "Type or spin the desired frequency value...");
    EXPECT_EQ (popup->getQSlider()->getSliderStyle(), juce::Slider::IncDecButtons);
    EXPECT_NE (dynamic_cast<SpinnerLabel*> (textBoxOf (popup->getQSlider())), nullptr);
}

TEST_F (EQCalculatorPopupTest, SpinnerTurnsItsKnobWithoutAnEcho)
{
    listenForEchoes();
    popup->getFreqSlider()->setValue (100.0, juce::sendNotificationSync);
    popup->getQSlider()->setValue (3.0, juce::sendNotificationSync);
    popup->getDepthSlider()->setValue (5.0, juce::sendNotificationSync);
    quarveltest::pumpFor (50); // an asynchronous echo would arrive here

    EXPECT_EQ (widget->getFreqKnob()->getValue(), 100.0);
    EXPECT_EQ (widget->getQKnob()->getValue(), 3.0);
    EXPECT_EQ (widget->getDepthKnob()->getValue(), 5.0);
    EXPECT_TRUE (widget->getFreqKnob()->getImageForValue (widget->getFreqKnob()->getValue())
                 == juce::ImageCache::getFromMemory (FreqKnob::freq_100_png, FreqKnob::freq_100_pngSize));
    EXPECT_EQ (knobEchoes.total(), 0);
    EXPECT_EQ (spinnerEchoes.total(), 3); // only the test's own three changes

    EXPECT_TRUE (shownCurve() == expectedCurve (100, 3, 5));
    EXPECT_FALSE (shownCurve() == expectedCurve (40, 1, 1));
}

TEST_F (EQCalculatorPopupTest, KnobTurnsItsSpinnerWithoutAnEcho)
{
    listenForEchoes();
    widget->getFreqKnob()->setValue (150.7, juce::sendNotificationSync);
    widget->getDepthKnob()->setValue (4.2, juce::sendNotificationSync);
    quarveltest::pumpFor (50);

    EXPECT_EQ (popup->getFreqSlider()->getValue(), 150.0); // truncated, not rounded
    EXPECT_EQ (popup->getDepthSlider()->getValue(), 4.0);
    EXPECT_EQ (popup->getQSlider()->getValue(), 1.0);
    EXPECT_EQ (spinnerEchoes.total(), 0);
    EXPECT_EQ (knobEchoes.total(), 2);
    EXPECT_EQ (widget->getFreqKnob()->getValue(), 150.7) << "the knob is not snapped back by its spinner";

    EXPECT_TRUE (shownCurve() == expectedCurve (150, 1, 4));
}

TEST_F (EQCalculatorPopupTest, CurveIsRecomputedOnlyWhenTheWholeNumberSettingsChange)
{
    widget->getFreqKnob()->setValue (120.2, juce::sendNotificationSync);
    ASSERT_TRUE (shownCurve() == expectedCurve (120, 1, 1));

    // Clear the graph behind the popup's back: only a recomputation would draw a curve again.
    graph->refresh (false, nullptr, nullptr);
    widget->getFreqKnob()->setValue (120.9, juce::sendNotificationSync);
    popup->refreshGraph (false);
    EXPECT_TRUE (shownCurve().isEmpty());

    widget->getFreqKnob()->setValue (121.0, juce::sendNotificationSync);
    EXPECT_TRUE (shownCurve() == expectedCurve (121, 1, 1));

    graph->refresh (false, nullptr, nullptr);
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
    const Case cases[] = { { popup->getQSlider(), "7", 6.0 },      { popup->getFreqSlider(), "300", 280.0 },
                           { popup->getFreqSlider(), "12", 40.0 }, { popup->getDepthSlider(), "0", 1.0 },
                           { popup->getFreqSlider(), "87", 87.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        auto* box = textBoxOf (c.spinner);
        ASSERT_NE (box, nullptr);
        box->setText (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (c.spinner->getValue(), c.shown);
        EXPECT_EQ (box->getText(), juce::String ((int) c.shown));
    }
    EXPECT_TRUE (widget->getSettings() == QuarvelSpeakerSettingWidget::Settings (6, 87, 1));
    EXPECT_TRUE (shownCurve() == expectedCurve (87, 6, 1));
}
