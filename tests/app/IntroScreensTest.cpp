// The four picture-and-navigation screens: their buttons, tooltips, what a click sends, and that
// the background picture is drawn at its offset without leaving a white border.
#include <gtest/gtest.h>

#include "MessageLoop.h"
#include "screens/QuarvelRoomAnalysisScreen.h"
#include "screens/QuarvelSpeakerHeightScreen.h"
#include "screens/QuarvelSplashScreen.h"
#include "widgets/NoticeLine.h"
#include "screens/StepFour.h"

namespace
{
// Keeps the actions in arrival order, so a comparison with the whole vector checks order and
// number as well as kind.
struct ActionRecorder : StateDelegate
{
    std::vector<StateAction> actions;
    void handleStateAction(StateAction action) override { actions.push_back(action); }
};

// Filled by position from the brace lists in the tests below, so a field added or moved here has
// to be matched in each of those lists.
struct Expectation
{
    juce::String componentName;
    juce::String nextName;
    juce::String nextTooltip;
    juce::String backTooltip;
    juce::String buttonText;
    juce::Point<int> pictureOffset; // where the picture's top-left corner lands
    // Has to agree with the compile-time choice in checkScreen, which fetches a Back button for
    // each class except the splash screen.
    bool hasBack;
};

const juce::String nextTip("Proceed to the next step...");
const juce::String backTip("Go back to the previous step...");

/** Checks one screen against its expectation; Screen is one of the four classes. */
template <typename Screen>
void checkScreen(const Expectation& e)
{
    // The same assertions run for several screens; the trace puts the screen's name into a failure
    // message.
    SCOPED_TRACE(e.componentName.toStdString());
    Screen screen;
    screen.setVisible(true); // hit tests only find visible components
    EXPECT_EQ(screen.getName(), e.componentName);
    EXPECT_EQ(screen.getWidth(), 1000);
    EXPECT_EQ(screen.getHeight(), 750);

    auto* next = screen.getNextButton();
    // A failed ASSERT returns from checkScreen alone; the test that called it carries on with its
    // next statement.
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getName(), e.nextName);
    EXPECT_EQ(next->getBounds(), juce::Rectangle<int>(880, 704, 103, 24));
    EXPECT_EQ(next->getTooltip(), e.nextTooltip);
    EXPECT_EQ(next->getButtonText(), e.buttonText);
    EXPECT_TRUE(next->isVisible());
    EXPECT_TRUE(next->getNormalImage().isValid());
    EXPECT_TRUE(next->getOverImage().isValid());
    EXPECT_TRUE(next->getDownImage().isValid());

    juce::ImageButton* back = nullptr;
    // In a template the untaken branch is not instantiated, so the splash class needs no
    // getBackButton() and back stays null for it.
    if constexpr (! std::is_same_v<Screen, QuarvelSplashScreen>)
        back = screen.getBackButton();
    ASSERT_EQ(back != nullptr, e.hasBack);
    if (back != nullptr)
    {
        EXPECT_EQ(back->getName(), "Back");
        // Next begins at x 880 and this button ends at 895, so they share columns 880 to 894. The
        // hit tests probe x 887 inside that strip and x 940 to the right of it.
        EXPECT_EQ(back->getBounds(), juce::Rectangle<int>(800, 704, 95, 24));
        EXPECT_EQ(back->getTooltip(), e.backTooltip);
        EXPECT_EQ(back->getButtonText(), e.buttonText);
        EXPECT_TRUE(back->getNormalImage().isValid());
        // Where the two overlap, Back lies on top.
        EXPECT_EQ(screen.getComponentAt(887, 715), back);
        EXPECT_EQ(screen.getComponentAt(940, 715), next);
    }
    else
    {
        EXPECT_EQ(screen.getComponentAt(887, 715), next);
    }

    // Clicks reach the delegate once each; without a delegate they go nowhere.
    next->triggerClick();
    if (back != nullptr)
        back->triggerClick();
    // triggerClick() only posts a message. These clicks have to be delivered while no delegate is
    // set; left in the queue, they would reach the recorder below and be counted as extra actions.
    quarveltest::pumpFor(30);

    ActionRecorder recorder;
    screen.setDelegate(&recorder);
    next->triggerClick();
    // Waiting for Next's action before clicking Back fixes the order that the comparison below
    // expects.
    quarveltest::pumpUntil([&] { return ! recorder.actions.empty(); }, 2000);
    if (back != nullptr)
    {
        back->triggerClick();
        quarveltest::pumpUntil([&] { return recorder.actions.size() >= 2; }, 2000);
    }
    // Gives a surplus action time to arrive, so that a click sent twice fails the comparison.
    quarveltest::pumpFor(30);
    std::vector<StateAction> expected { Next };
    if (back != nullptr)
        expected.push_back(Back);
    EXPECT_EQ(recorder.actions, expected);

    // The picture is drawn at its offset, uncut by white where there are no buttons.
    const auto& picture = screen.getBackground();
    ASSERT_TRUE(picture.isValid());
    // The size matters for coverage: moved left by 13, a picture 1024 wide still reaches x 1011,
    // past the screen's 1000 columns, and moved up by 2, its 768 rows reach 766, past 750.
    ASSERT_EQ(picture.getWidth(), 1024);
    ASSERT_EQ(picture.getHeight(), 768);
    // At scale 1 a snapshot pixel has the same coordinates as the screen, so the probes need no
    // conversion.
    const auto shot = screen.createComponentSnapshot(screen.getLocalBounds(), false, 1.0f);
    const juce::Point<int> probes[] = { { 0, 0 }, { 999, 0 }, { 0, 749 }, { 999, 749 }, { 500, 375 }, { 123, 456 } };
    for (auto p : probes)
    {
        // Turns a screen position into a picture position: with offset (-12, 0), screen (999, 749)
        // shows picture pixel (1011, 749).
        const auto source = p - e.pictureOffset;
        const auto want = juce::Colours::white.overlaidWith(picture.getPixelAt(source.x, source.y));
        const auto got = shot.getPixelAt(p.x, p.y);
        EXPECT_NEAR(got.getRed(), want.getRed(), 2) << "at " << p.toString();
        EXPECT_NEAR(got.getGreen(), want.getGreen(), 2) << "at " << p.toString();
        EXPECT_NEAR(got.getBlue(), want.getBlue(), 2) << "at " << p.toString();
    }
}
} // namespace

TEST(IntroScreensTest, SplashScreen)
{
    checkScreen<QuarvelSplashScreen>({ "Splash Screen", "NEXT", nextTip, {}, {}, { -12, 0 }, false });
}

TEST(IntroScreensTest, SpeakerHeightScreen)
{
    checkScreen<QuarvelSpeakerHeightScreen>({ "Speaker Height", "Next", nextTip, backTip, "new button", { -12, 0 }, true });
}

TEST(IntroScreensTest, RoomAnalysisScreenHasNoTooltips)
{
    checkScreen<QuarvelRoomAnalysisScreen>({ "Room Analysis", "Next", {}, {}, "new button", { -12, 0 }, true });
}

TEST(IntroScreensTest, StepFour)
{
    // The offset differs from the other screens in both directions: screen (0, 0) shows picture
    // pixel (13, 2).
    checkScreen<StepFour>({ "Step Four", "Next", nextTip, backTip, "new button", { -13, -2 }, true });

    // Its audio set-up button asks the machine for the dialog; its notice waits hidden.
    StepFour screen;
    ActionRecorder recorder;
    screen.setDelegate(&recorder);
    auto* setup = screen.getAudioSetupButton();
    EXPECT_EQ(setup->getButtonText(), juce::String(juce::CharPointer_UTF8("Audio set-up\xe2\x80\xa6")));
    EXPECT_TRUE(setup->isVisible());
    setup->triggerClick();
    quarveltest::pumpFor(30);
    EXPECT_EQ(recorder.actions, std::vector<StateAction>({ AudioSetup }));
    EXPECT_FALSE(screen.getNotice()->isVisible());
}

TEST(IntroScreensTest, RoomAnalysisLocksAndUnlocksItsButtons)
{
    QuarvelRoomAnalysisScreen screen;
    ActionRecorder recorder;
    screen.setDelegate(&recorder);
    screen.beginningAnalysis();
    EXPECT_FALSE(screen.getNextButton()->isEnabled());
    EXPECT_FALSE(screen.getBackButton()->isEnabled());
    // A button checks whether it is enabled when the posted click is delivered, so the messages
    // must be pumped before endingAnalysis() unlocks it. Without pumping, the recorder would be
    // empty whether the lock worked or not.
    screen.getNextButton()->triggerClick();
    quarveltest::pumpFor(50);
    EXPECT_TRUE(recorder.actions.empty()) << "a locked button sends nothing";

    screen.endingAnalysis();
    EXPECT_TRUE(screen.getNextButton()->isEnabled());
    EXPECT_TRUE(screen.getBackButton()->isEnabled());
}
