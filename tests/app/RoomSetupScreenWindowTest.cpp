// The room setup screen in a real window, with mouse moves delivered through the window's peer as
// the windowing system delivers them: hot spots and instruction lines light up in their groups.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>


#include "MessageLoop.h"
#include "SkipOrFail.h"
#include "widgets/RoomLayoutWidget.h"
#include "screens/RoomSetupScreen.h"

using quarveltest::pumpUntil;

namespace
{
struct Window : juce::DocumentWindow
{
    Window() : juce::DocumentWindow ("VESSIK Quarvel", juce::Colours::white, juce::DocumentWindow::closeButton, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (15);
        setContentNonOwned (&screen, true);
        setTopLeftPosition (0, 0);
    }
    void closeButtonPressed() override {}

    RoomSetupScreen screen;
};

struct RoomSetupWindow : ::testing::Test
{
    void SetUp() override
    {
        if (! quarveltest::haveDisplay())
            QUARVEL_SKIP_OR_FAIL("needs a screen (DISPLAY is not set)");
        window = std::make_unique<Window>();
        window->setVisible (true);
        ASSERT_TRUE (pumpUntil ([this] { return window->isShowing() && window->getPeer() != nullptr; }, 3000));
    }

    /** Moves the mouse to the centre of `target` (or to a point of the screen). */
    void moveTo (juce::Point<int> screenPoint)
    {
        auto* peer = window->getPeer();
        const auto global = window->screen.localPointToGlobal (screenPoint).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (global), {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }
    void moveTo (juce::Component* target)
    {
        moveTo (window->screen.getLocalPoint (target, target->getLocalBounds().getCentre()));
    }

    juce::StringArray lit() const
    {
        juce::StringArray names;
        auto* widget = window->screen.getLayoutWidget();
        const char* spotNames[] = { "a", "b", "c1", "c2", "d", "e", "f", "g" };
        for (int i = 0; i < 8; ++i)
            if (widget->getSpot (i)->getToggleState())
                names.add (spotNames[i]);
        for (int i = 1; i <= 7; ++i)
            if (window->screen.getTextLine (i)->getToggleState())
                names.add (window->screen.getTextLine (i)->getName());
        return names;
    }

    std::unique_ptr<Window> window;
};
} // namespace

TEST_F (RoomSetupWindow, TheMouseLightsGroupsAsItMoves)
{
    auto& screen = window->screen;
    auto* widget = screen.getLayoutWidget();

    moveTo (widget->getSpot (2)); // first c
    EXPECT_EQ (lit(), juce::StringArray ({ "c1", "c2", "C Text" }));

    moveTo (screen.getTextLine (3)); // from the hot spot straight onto its own line
    EXPECT_EQ (lit(), juce::StringArray ({ "c1", "c2", "C Text" }));

    moveTo (screen.getLayoutWidget()->getBounds().getPosition() + juce::Point<int> (5, 5)); // bare room picture
    EXPECT_TRUE (lit().isEmpty());

    moveTo (widget->getSpot (7));
    EXPECT_EQ (lit(), juce::StringArray ({ "g", "G Text" }));

    moveTo (screen.getTextLine (1));
    EXPECT_EQ (lit(), juce::StringArray ({ "a", "A Text" }));

    moveTo (juce::Point<int> (700, 20)); // the screen's own background
    EXPECT_TRUE (lit().isEmpty());
}
