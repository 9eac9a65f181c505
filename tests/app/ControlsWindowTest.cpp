// The skin and the graph in a real window: title bar, its buttons, tooltips and hovering.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "widgets/GraphView.h"
#include "MessageLoop.h"
#include "SkipOrFail.h"
#include "look/QuarvelSkin.h"
#include "audio/SpeakerSetting.h"
#include "MeasurementGrid.h"

using quarveltest::pumpFor;
using quarveltest::pumpUntil;

namespace
{
struct Content : juce::Component
{
    Content()
    {
        graph.init (20.0f, 500.0f, { 20, 50, 100, 200, 500 });
        addAndMakeVisible (graph);
        spinner.setTooltip ("frequency"); // before the style, which hands it to the arrow buttons
        spinner.setRange (40.0, 280.0, 1.0);
        spinner.setSliderStyle (juce::Slider::IncDecButtons);
        spinner.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 55, 27);
        addAndMakeVisible (spinner);
        setSize (1000, 750);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); }
    void resized() override
    {
        graph.setBounds (77, 491, 862, 178);
        spinner.setBounds (100, 100, 90, 27);
    }

    GraphView graph;
    juce::Slider spinner;
};

struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("VESSIK Quarvel", juce::Colours::white,
                                     juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (15);
        setContentNonOwned (&content, true);
        setTopLeftPosition (0, 0);
    }
    void closeButtonPressed() override {}

    Content content;
};

struct ControlsWindow : ::testing::Test
{
    /** Puts the pointer at a screen position and lets the window see the move (a bare X server
        sends no motion event for a warped pointer). */
    void moveMouseTo (juce::Point<float> screenPos)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPos);
        if (auto* peer = window->getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (screenPos), juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    void SetUp() override
    {
        if (! quarveltest::haveDisplay())
            QUARVEL_SKIP_OR_FAIL("needs a screen (DISPLAY is not set)");
        juce::LookAndFeel::setDefaultLookAndFeel (&skin);
        window = std::make_unique<Window>();
        window->setVisible (true);
        window->toFront (true);
        pumpUntil ([this] { return window->isShowing() && window->isActiveWindow(); }, 3000);
    }

    void TearDown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    QuarvelSkin skin;
    std::unique_ptr<Window> window;
};
} // namespace

TEST_F (ControlsWindow, TitleBarAndItsButtons)
{
    auto* close = window->getCloseButton();
    auto* minimise = window->getMinimiseButton();
    ASSERT_NE (close, nullptr);
    ASSERT_NE (minimise, nullptr);
    EXPECT_EQ (window->getMaximiseButton(), nullptr);

    const auto bar = window->getTitleBarArea();
    EXPECT_EQ (bar.getHeight(), 15);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (bar.getRight() - 12, 2, 10, 10));
    EXPECT_EQ (minimise->getBounds(), juce::Rectangle<int> (bar.getRight() - 25, 3, 8, 8));

    const auto shot = window->createComponentSnapshot (window->getLocalBounds());
    // Normally the window is the active one; another window on the same display may take that.
    const bool active = window->isActiveWindow();
    const auto bottom = shot.getPixelAt (bar.getX() + 3, bar.getBottom() - 1);
    EXPECT_NEAR (bottom.getRed(), active ? 0x6E : 0x5E, 3);

    // Bold title text in the middle of the bar: white when active, light grey otherwise.
    int text = 0;
    for (int y = bar.getY(); y < bar.getBottom(); ++y)
        for (int x = bar.getX() + 300; x < bar.getRight() - 300; ++x)
            if (shot.getPixelAt (x, y).getBrightness() > (active ? 0.97f : 0.78f))
                ++text;
    EXPECT_GT (text, 20) << "no title text";

    // The close button's disc, light grey at rest.
    const auto disc = shot.getPixelAt (close->getX() + 5, close->getY() + 1);
    EXPECT_EQ (disc.getARGB(), 0xFFD4D4D4u);
}

TEST_F (ControlsWindow, TooltipIsTranslucentGold)
{
    juce::TooltipWindow tips (nullptr, 100);
    EXPECT_EQ (tips.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xCCB8955Bu);
}

TEST_F (ControlsWindow, RestingMouseShowsTheBubbleAndMovingRemovesIt)
{
    auto& graph = window->content.graph;
    SpeakerSetting setting;
    std::vector<float> values (setting.fftDataSize(), 0.25f);
    setting.setFFTData (values.data());
    juce::Array<float> freqs;
    for (int i = 0; i < 16384; ++i)
        freqs.add ((float) i * SMeasurementGrid::kLineSpacingHz);
    graph.refresh (true, &setting, &freqs);

    const auto centre = graph.localPointToGlobal (juce::Point<int> (431, 100)).toFloat();
    moveMouseTo (centre);
    pumpFor (100);
    moveMouseTo (centre + juce::Point<float> (0.0f, 1.0f)); // a move inside starts the rest
    const auto restStart = juce::Time::getMillisecondCounter();
    ASSERT_EQ (graph.getCoordsLabel()->getText(), graph.getDbHzReadoutText (431, 101)); // the graph saw the move
    ASSERT_TRUE (pumpUntil ([&] { return graph.getHoverBubble() != nullptr; }, 5000)) << "no hover after resting";
    EXPECT_GE (juce::Time::getMillisecondCounter() - restStart, 390u);
    EXPECT_TRUE (graph.getHoverBubble()->isVisible());
    EXPECT_TRUE (graph.getCoordsLabel()->getText().endsWith ("hz"));

    moveMouseTo (centre + juce::Point<float> (30.0f, 5.0f));
    EXPECT_TRUE (pumpUntil ([&] { return graph.getHoverBubble() == nullptr; }, 3000));

    if (const auto holdMs = juce::SystemStats::getEnvironmentVariable ("QUARVEL_HOLD_WINDOW_MS", {}).getIntValue())
    {
        // Lets a person take a screenshot of the window with a tooltip and a bubble on it.
        juce::TooltipWindow tips (nullptr, 200);
        moveMouseTo (window->content.spinner.localPointToGlobal (juce::Point<int> (80, 6)).toFloat());
        pumpFor (holdMs / 2);
        moveMouseTo (centre);
        pumpFor (100);
        moveMouseTo (centre + juce::Point<float> (1.0f, 0.0f));
        pumpFor (holdMs / 2);
    }
}
