// The room setup screen: its layout, what its buttons send, and the hover groups that light a hot
// spot of the room picture together with its instruction line.
#include <gtest/gtest.h>

#include <vector>

#include "MessageLoop.h"
#include "ScreenTestSupport.h"
#include "widgets/RoomLayoutWidget.h"
#include "screens/RoomSetupScreen.h"

namespace
{
using quarveltest::ActionRecorder;
using quarveltest::click;
using quarveltest::showsPicture;

/** A mouse record whose first receiver is `origin`, given relative to `relativeTo`, as JUCE hands
    it to a mouse listener of `origin` or to `origin` itself. */
juce::MouseEvent mouseEventFrom (juce::Component* origin, juce::Component* relativeTo)
{
    const auto now = juce::Time::getCurrentTime();
    // The event sits at position zero with no buttons held and a click count of 0. Passing the
    // origin as both event component and original component mimics a mouse that has just arrived
    // over it.
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                              juce::MouseInputSource::defaultTiltY, origin, origin, now, {}, now, 0, false);
    // This swaps the event component for the listener and converts the position, but leaves the
    // original component alone. That is how a listener of several components can still tell which
    // one the mouse entered.
    return e.getEventRelativeTo (relativeTo);
}

juce::Image picture (const char* data, int size)
{
    // The cache looks pictures up by the address of their data, so asking twice for the same
    // embedded array does not decode it twice while the image stays cached.
    return juce::ImageCache::getFromMemory (data, size);
}

class RoomSetupScreenTest : public ::testing::Test
{
protected:
    // The screen must be declared before the widget pointer, whose initialiser asks it for the
    // widget. The screen owns no message loop here; most tests call the mouse handlers directly
    // and see the result at once.
    RoomSetupScreen screen;
    RoomLayoutWidget* widget = screen.getLayoutWidget();

    juce::ImageButton* line (int i) const { return screen.getTextLine (i); }
    juce::ImageButton* spot (int i) const { return widget->getSpot (i); }

    /** Every hot spot and instruction line that is toggled on. */
    std::vector<juce::Button*> litButtons() const
    {
        std::vector<juce::Button*> lit;
        for (int i = 0; i < 8; ++i)
            if (spot (i)->getToggleState())
                lit.push_back (spot (i));
        for (int i = 1; i <= 7; ++i)
            if (line (i)->getToggleState())
                lit.push_back (line (i));
        return lit;
    }
};
} // namespace

TEST_F (RoomSetupScreenTest, ChildrenSitInTheirPlacesInZOrder)
{
    EXPECT_EQ (screen.getName(), "Room Setup");
    EXPECT_EQ (screen.getWidth(), 1000);
    EXPECT_EQ (screen.getHeight(), 750);

    struct Child
    {
        juce::Component* component;
        const char* name;
        juce::Rectangle<int> bounds;
    };
    // The order matters as much as the bounds: JUCE paints children from first to last, so a later
    // entry lies above an earlier one. Back is therefore listed after Next.
    const std::vector<Child> children {
        { screen.getNextButton(), "Next", { 880, 704, 103, 24 } },
        { screen.getBackButton(), "Back", { 800, 704, 95, 24 } },
        { line (1), "A Text", { 499, 173, 422, 93 } },
        { line (2), "B Text", { 500, 276, 380, 35 } },
        { line (3), "C Text", { 501, 323, 448, 35 } },
        { line (4), "D Text", { 502, 373, 380, 16 } },
        { line (5), "E Text", { 501, 590, 394, 18 } },
        { line (6), "F Text", { 503, 620, 426, 35 } },
        { line (7), "G Text", { 501, 663, 441, 35 } },
        { widget, "", { 18, 144, 463, 577 } },
    };
    // An assertion, so that a missing child stops the test before the loop compares null
    // components, and an extra one cannot go unnoticed.
    ASSERT_EQ (screen.getNumChildComponents(), (int) children.size());
    for (size_t i = 0; i < children.size(); ++i)
    {
        SCOPED_TRACE (children[i].name);
        EXPECT_EQ (screen.getChildComponent ((int) i), children[i].component);
        EXPECT_EQ (children[i].component->getName(), children[i].name);
        EXPECT_EQ (children[i].component->getBounds(), children[i].bounds);
        EXPECT_TRUE (children[i].component->isVisible());
    }

    EXPECT_EQ (screen.getNextButton()->getTooltip(), "Proceed to the next step...");
    EXPECT_EQ (screen.getBackButton()->getTooltip(), "Go back to the previous step...");
    EXPECT_EQ (line (1)->getTooltip(), "");
    EXPECT_EQ (line (6)->getButtonText(), "new button");
    EXPECT_EQ (line (7)->getButtonText(), "");
    // Back overlaps Next and lies on top.
    screen.setVisible (true);
    // Next covers x from 880 to 982 and Back from 800 to 894, so they share x 880 to 894 and x 887
    // falls inside both. The lookup skips invisible components, which is why the screen is made
    // visible first.
    EXPECT_EQ (screen.getComponentAt (887, 715), screen.getBackButton());

    // These bounds are relative to the widget, not the screen. Spot 0 at 371, 340 thus lies at
    // 389, 484 on the screen, once the widget's own 18, 144 is added.
    const juce::Rectangle<int> spotBounds[] = { { 371, 340, 17, 15 }, { 223, 12, 18, 15 }, { 78, 80, 16, 15 },
                                                { 371, 80, 16, 15 },  { 175, 141, 18, 16 }, { 151, 228, 17, 15 },
                                                { 224, 220, 13, 15 }, { 336, 496, 18, 17 } };
    ASSERT_EQ (widget->getNumChildComponents(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (widget->getChildComponent (i), spot (i));
        EXPECT_EQ (spot (i)->getBounds(), spotBounds[i]) << "hot spot " << i;
        EXPECT_EQ (spot (i)->getName(), i == 0 ? "a" : "");
    }
}

TEST_F (RoomSetupScreenTest, HoveringAMemberLightsExactlyItsGroupAndLeavingTurnsItOff)
{
    // Spots: 0 a, 1 b, 2 c1, 3 c2, 4 d, 5 e, 6 f, 7 g; lines 1..7 are A..G.
    struct Group
    {
        std::vector<int> spots;
        int line;
    };
    const std::vector<Group> groups { { { 0 }, 1 }, { { 1 }, 2 }, { { 2, 3 }, 3 }, { { 4 }, 4 },
                                      { { 5 }, 5 }, { { 6 }, 6 }, { { 7 }, 7 } };

    for (const auto& group : groups)
    {
        std::vector<juce::Button*> expected;
        for (int s : group.spots)
            expected.push_back (spot (s));
        expected.push_back (line (group.line));

        std::vector<juce::Component*> members (expected.begin(), expected.end());
        for (auto* member : members)
        {
            // Most hot spots have an empty name, so the line number is what identifies the group
            // when a check fails.
            SCOPED_TRACE ("line " + std::to_string (group.line) + ", member " + member->getName().toStdString());
            // The widget hears its hot spots and the screen's lines as their mouse listener.
            widget->mouseEnter (mouseEventFrom (member, widget));
            // Comparing the full list also catches a button lit outside the group, not just one
            // missing from it.
            EXPECT_EQ (litButtons(), expected);
            widget->mouseExit (mouseEventFrom (member, widget));
            // Everything must be dark again here, or the next member's check would start with
            // leftovers.
            EXPECT_TRUE (litButtons().empty());
        }
    }
}

TEST_F (RoomSetupScreenTest, LitButtonsShowTheirHighlightedPictures)
{
    auto* e = line (5);
    auto* spotE = spot (5);
    widget->mouseEnter (mouseEventFrom (e, widget));
    EXPECT_TRUE (showsPicture (e, picture (RoomSetupScreen::step_e_png2, RoomSetupScreen::step_e_png2Size)));
    EXPECT_TRUE (showsPicture (spotE, picture (RoomLayoutWidget::e_lit_png, RoomLayoutWidget::e_lit_pngSize)));

    widget->mouseExit (mouseEventFrom (e, widget));
    EXPECT_TRUE (showsPicture (e, picture (RoomSetupScreen::step_e_png, RoomSetupScreen::step_e_pngSize)));
    EXPECT_TRUE (showsPicture (spotE, picture (RoomLayoutWidget::e_unlit_png, RoomLayoutWidget::e_unlit_pngSize)));

    // A hot spot has no over picture of its own: under the mouse alone it stays unlit.
    EXPECT_TRUE (spotE->getOverImage() == spotE->getNormalImage());
}

TEST_F (RoomSetupScreenTest, TheRoomPictureItselfAndStrangersLightNothing)
{
    // The widget is its own origin here, as when the mouse enters the picture away from the hot
    // spots.
    widget->mouseEnter (mouseEventFrom (widget, widget));
    EXPECT_TRUE (litButtons().empty());

    // Moving from a hot spot onto the bare picture: the spot's exit turns its group off.
    widget->mouseEnter (mouseEventFrom (spot (1), widget));
    widget->mouseExit (mouseEventFrom (spot (1), widget));
    widget->mouseEnter (mouseEventFrom (widget, widget));
    EXPECT_TRUE (litButtons().empty());

    juce::Array<juce::Button*> group;
    widget->getButtonForTextComponent (screen.getNextButton(), group);
    widget->getButtonForTextComponent (nullptr, group);
    EXPECT_TRUE (group.isEmpty());
}

TEST (RoomLayoutWidget, OnlyIdentifiersOneToSevenRegisterALine)
{
    // A widget without a screen starts with no lines registered, which lets the test fill the
    // slots itself.
    RoomLayoutWidget widget;
    juce::ImageButton stray ("stray");

    widget.addTextComponent (&stray, RoomLayoutWidget::None);
    // The cast is needed to pass a number just past the last valid identifier, 7.
    widget.addTextComponent (&stray, (RoomLayoutWidget::TextComponentIdentifier) 8);
    juce::Array<juce::Button*> group;
    widget.getButtonForTextComponent (&stray, group);
    EXPECT_TRUE (group.isEmpty());

    // With no line registered the group still lights its hot spot (the empty slot is skipped).
    widget.mouseEnter (mouseEventFrom (widget.getSpot (0), &widget));
    EXPECT_TRUE (widget.getSpot (0)->getToggleState());
    EXPECT_FALSE (stray.getToggleState());
    widget.mouseExit (mouseEventFrom (widget.getSpot (0), &widget));

    // A registration replaces what was in the slot.
    juce::ImageButton first ("first"), second ("second");
    widget.addTextComponent (&first, RoomLayoutWidget::TextD);
    widget.addTextComponent (&second, RoomLayoutWidget::TextD);
    group.clear();
    widget.getButtonForTextComponent (&first, group);
    EXPECT_TRUE (group.isEmpty());
    widget.getButtonForTextComponent (&second, group);
    // D is the fourth line and its spot has index 4. The order inside the array counts as well:
    // hot spot first, then the line.
    EXPECT_EQ (group, juce::Array<juce::Button*> ({ widget.getSpot (4), &second }));
}

TEST_F (RoomSetupScreenTest, NextAndBackAreTheOnlyButtonsThatReachTheStateMachine)
{
    ActionRecorder recorder;
    screen.setDelegate (&recorder);

    for (int i = 1; i <= 7; ++i)
        line (i)->triggerClick();
    for (int i = 0; i < 8; ++i)
        spot (i)->triggerClick();
    // A triggered click is delivered through the message loop, so it has to be pumped before the
    // check. Since no action is expected, there is no condition to wait for and a fixed time is
    // used.
    quarveltest::pumpFor (50);
    EXPECT_TRUE (recorder.actions.empty());

    screen.getNextButton()->triggerClick();
    // Waiting for Next to arrive before Back is clicked fixes the order of the two actions. A
    // timeout is not checked here, as the final comparison would then fail.
    quarveltest::pumpUntil ([&] { return recorder.actions.size() >= 1; });
    screen.getBackButton()->triggerClick();
    quarveltest::pumpUntil ([&] { return recorder.actions.size() >= 2; });
    // Pumping a little longer gives a duplicate action time to show up, which the exact comparison
    // would then reject.
    quarveltest::pumpFor (30);
    EXPECT_EQ (recorder.actions, (std::vector<StateAction> { Next, Back }));
}
