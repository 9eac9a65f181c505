// The main window on a real display: its title and title bar, that it follows the state
// machine's screens, and that it gives the screens back when it goes.
#include <gtest/gtest.h>

#include "MessageLoop.h"
#include "SkipOrFail.h"
#include "app/QuarvelStateMachine.h"
#include "app/TamselMainWindow.h"
#include "app/TamselSpeakerApp.h"

namespace
{
class TamselMainWindowWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! quarveltest::haveDisplay())
            QUARVEL_SKIP_OR_FAIL("needs a screen (DISPLAY is not set)");
    }

    // The window asks the running application for its version; an application object that is
    // never initialised stands in for it.
    TamselSpeakerApp app;
};

juce::Rectangle<int> desktopArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}
} // namespace

TEST_F(TamselMainWindowWindowTest, TitleBarButtonsAndSize)
{
    QuarvelStateMachine machine;
    TamselMainWindow window(&machine);

    EXPECT_EQ(window.getName(), "VESSIK Quarvel v.1.0.36");
    EXPECT_EQ(window.getTitleBarHeight(), 15);
    EXPECT_FALSE(window.isUsingNativeTitleBar());
    EXPECT_FALSE(window.isResizable());
    EXPECT_NE(window.getCloseButton(), nullptr);
    EXPECT_NE(window.getMinimiseButton(), nullptr);
    EXPECT_EQ(window.getMaximiseButton(), nullptr);
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getBackgroundColour(), juce::Colour(0xffd3d3d3));

    EXPECT_EQ(window.getContentComponent(), machine.activeComponent());
    // Content 1000 x 750 under the 15-px title bar, inside a 1-px border.
    EXPECT_EQ(window.getWidth(), 1002);
    EXPECT_EQ(window.getHeight(), 767);
    EXPECT_LE(std::abs(window.getBounds().getCentreX() - desktopArea().getCentreX()), 1);
    EXPECT_LE(std::abs(window.getBounds().getCentreY() - desktopArea().getCentreY()), 1);

    auto* tips = window.getTooltipWindow();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->getParentComponent(), &window);
    EXPECT_FALSE(tips->isOpaque());
}

TEST_F(TamselMainWindowWindowTest, FollowsTheStateMachineAndKeepsItsPlace)
{
    QuarvelStateMachine machine;
    machine.setQuitFunction([] {});
    TamselMainWindow window(&machine);
    const auto bounds = window.getBounds();

    auto walk = [&](StateAction action, int expectedState) {
        machine.handleStateAction(action);
        ASSERT_EQ(machine.getState(), expectedState);
        EXPECT_TRUE(quarveltest::pumpUntil([&] { return window.getContentComponent() == machine.activeComponent(); }, 3000))
            << "state " << expectedState;
        EXPECT_EQ(window.getBounds(), bounds);
    };
    for (int s = 1; s <= 6; ++s)
        walk(Next, s);
    for (int s = 5; s >= 0; --s)
        walk(Back, s);

    // Only "StateChanged" swaps the content.
    machine.handleStateAction(Next);
    window.actionListenerCallback("finishMeasure");
    EXPECT_EQ(window.getContentComponent(), (juce::Component*) machine.getSplashScreen());
    window.actionListenerCallback(QuarvelStateMachine::sStateChangedMessage);
    EXPECT_EQ(window.getContentComponent(), machine.activeComponent());
}

TEST_F(TamselMainWindowWindowTest, GivesTheScreenBackWhenDeleted)
{
    QuarvelStateMachine machine;
    auto window = std::make_unique<TamselMainWindow>(&machine);
    auto* splash = machine.activeComponent();
    ASSERT_EQ(splash->getParentComponent(), window.get());

    window.reset();
    EXPECT_EQ(splash->getParentComponent(), nullptr);
    EXPECT_EQ(splash->getWidth(), 1000); // still alive and whole
}

TEST_F(TamselMainWindowWindowTest, WithoutAStateMachineStaysHiddenButCentred)
{
    TamselMainWindow window(nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getContentComponent(), nullptr);
    EXPECT_LE(std::abs(window.getBounds().getCentreX() - desktopArea().getCentreX()), 1);

    // A view controller set later does not make the window listen.
    QuarvelStateMachine machine;
    window.setViewController(&machine);
    machine.handleStateAction(Next);
    quarveltest::pumpFor(50);
    EXPECT_EQ(window.getContentComponent(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TamselMainWindowWindowTest, MadeFirstThenShownCentredWithTheStateMachine)
{
    TamselMainWindow window(nullptr);
    ASSERT_FALSE(window.isVisible());

    QuarvelStateMachine machine;
    machine.setQuitFunction([] {});
    window.showStateMachine(&machine);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.getContentComponent(), machine.activeComponent());
    EXPECT_EQ(window.getWidth(), 1002);
    EXPECT_LE(std::abs(window.getBounds().getCentreX() - desktopArea().getCentreX()), 1);
    EXPECT_LE(std::abs(window.getBounds().getCentreY() - desktopArea().getCentreY()), 1);

    // Unlike a state machine merely set, this one is followed.
    machine.handleStateAction(Next);
    EXPECT_TRUE(quarveltest::pumpUntil([&] { return window.getContentComponent() == machine.activeComponent(); }, 3000));
}
