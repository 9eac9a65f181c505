// The EQ calculator in its modal dialog, opened from the measurement step in a real window:
// the dialog's shape, Escape and the close button, and measurement messages that keep arriving
// while it is open.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

#include "EQCalculatorPopup.h"
#include "GraphView.h"
#include "MessageLoop.h"
#include "SkipOrFail.h"
#include "ProgressSlider.h"
#include "QuarvelAudioEngine.h"
#include "QuarvelSkin.h"
#include "StepSix.h"

using quarveltest::pumpFor;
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

    StepSix screen;
};

/** Stands in for the state machine: ends the analysis when the engine says the measurement ended. */
struct FinishListener : juce::ActionListener
{
    explicit FinishListener (StepSix& s) : screen (s) {}
    void actionListenerCallback (const juce::String& message) override
    {
        if (message == QuarvelAudioEngine::sFinishAudio)
            screen.endingAnalysis();
    }
    StepSix& screen;
};

/** Runs `step` on the message thread once the popup's dialog is modal; a dialog still not seen
    after the time-out fails the test and whatever is modal is closed, so that it cannot hang. */
struct DialogWatcher : juce::Timer
{
    explicit DialogWatcher (std::function<void (TempDlg&)> s) : step (std::move (s)) { startTimer (50); }
    ~DialogWatcher() override { stopTimer(); }

    void timerCallback() override
    {
        if (auto* dialog = dynamic_cast<TempDlg*> (juce::Component::getCurrentlyModalComponent()))
        {
            if (dialog->isShowing())
            {
                stopTimer();
                step (*dialog);
                return;
            }
        }
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            stopTimer();
            ADD_FAILURE() << "the EQ calculator did not open";
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                modal->exitModalState (0);
        }
    }

    std::function<void (TempDlg&)> step;
    const juce::uint32 deadline = juce::Time::getMillisecondCounter() + 10000;
};

struct EQCalculatorWindow : ::testing::Test
{
    void SetUp() override
    {
        if (! quarveltest::haveDisplay())
            QUARVEL_SKIP_OR_FAIL("needs a screen (DISPLAY is not set)");
        juce::LookAndFeel::setDefaultLookAndFeel (&skin);
        window = std::make_unique<Window>();
        window->setVisible (true);
        window->toFront (true);
        ASSERT_TRUE (pumpUntil ([this] { return window->isShowing(); }, 3000));
    }

    void TearDown() override
    {
        window.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** Presses the EQ Calculator button and waits until the popup has been closed again. */
    void openFromTheScreen (std::function<void (TempDlg&)> step)
    {
        bool stepDone = false;
        DialogWatcher watcher ([&stepDone, step] (TempDlg& dialog) {
            step (dialog);
            stepDone = true;
        });
        // The click handler runs the popup's modal loop; the watcher acts inside it.
        window->screen.getEqCalculatorButton()->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return stepDone && juce::Component::getCurrentlyModalComponent() == nullptr; }, 15000));
    }

    QuarvelSkin skin;
    std::unique_ptr<Window> window;
};
} // namespace

TEST_F (EQCalculatorWindow, DialogShapeAndEscapeClosesIt)
{
    juce::Component::SafePointer<EQCalculatorPopup> popup;
    juce::Rectangle<int> dialogBounds, popupBounds;
    int titleBarHeight = 0;
    bool resizable = true, hiddenByEscape = false;
    juce::String title = "unset";

    openFromTheScreen ([&] (TempDlg& dialog) {
        popup = dynamic_cast<EQCalculatorPopup*> (dialog.getContentComponent());
        dialogBounds = dialog.getScreenBounds();
        popupBounds = popup != nullptr ? popup->getBounds() : juce::Rectangle<int>();
        titleBarHeight = dialog.getTitleBarHeight();
        resizable = dialog.isResizable();
        title = dialog.getName();

        dialog.grabKeyboardFocus();
        dialog.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
        hiddenByEscape = ! dialog.isVisible();
    });

    EXPECT_TRUE (hiddenByEscape);
    EXPECT_EQ (popup.getComponent(), nullptr) << "the popup is deleted with its dialog";
    EXPECT_EQ (title, "");
    EXPECT_EQ (titleBarHeight, 20);
    EXPECT_FALSE (resizable);
    // The dialog took the popup's height as its outer height: the popup's bottom strip is cut off.
    EXPECT_EQ (dialogBounds.getHeight(), 569);
    EXPECT_EQ (popupBounds.getWidth(), 806);
    EXPECT_LT (popupBounds.getHeight(), 569 - 20);
    EXPECT_EQ (dialogBounds.getWidth() - popupBounds.getWidth(), 2 * popupBounds.getX());
    // Centred on the screen it was opened from (as far as the display allows).
    const auto parentCentre = window->screen.getScreenBounds().getCentre();
    EXPECT_NEAR (dialogBounds.getCentreX(), parentCentre.x, 2);

    // The screen is usable again.
    EXPECT_TRUE (window->screen.getMeasureButton()->isEnabled());
    EXPECT_FALSE (window->screen.isCurrentlyBlockedByAnotherModalComponent());
}

TEST_F (EQCalculatorWindow, CloseButtonClosesIt)
{
    bool hidden = false;
    openFromTheScreen ([&] (TempDlg& dialog) {
        auto* close = dialog.getCloseButton();
        ASSERT_NE (close, nullptr);
        close->triggerClick();
        pumpUntil ([&] { return ! dialog.isVisible(); }, 2000);
        hidden = ! dialog.isVisible();
    });
    EXPECT_TRUE (hidden);
}

TEST_F (EQCalculatorWindow, AMeasurementThatEndsWhileItIsOpenIsHandledAtOnce)
{
    auto& screen = window->screen;
    auto* engine = QuarvelAudioEngine::getInstance();
    FinishListener stateMachine (screen);
    engine->addActionListener (&stateMachine);

    screen.beginningAnalysis();
    engine->sendActionMessage (QuarvelAudioEngine::sMeasureLeftAudio);
    ASSERT_TRUE (pumpUntil ([&] { return screen.getLeftProgress()->isVisible(); }, 2000));
    EXPECT_TRUE (screen.getEqCalculatorButton()->isEnabled());

    bool unlockedWhileOpen = false, barHiddenWhileOpen = false, stillOpen = false;
    openFromTheScreen ([&] (TempDlg& dialog) {
        engine->sendActionMessage (QuarvelAudioEngine::sFinishAudio);
        pumpUntil ([&] { return screen.getMeasureButton()->isEnabled() && ! screen.getLeftProgress()->isVisible(); }, 3000);
        unlockedWhileOpen = screen.getMeasureButton()->isEnabled();
        barHiddenWhileOpen = ! screen.getLeftProgress()->isVisible();
        stillOpen = dialog.isVisible() && juce::Component::getCurrentlyModalComponent() == &dialog;
        dialog.closeButtonPressed();
    });

    engine->removeActionListener (&stateMachine);
    EXPECT_TRUE (stillOpen);
    EXPECT_TRUE (unlockedWhileOpen);
    EXPECT_TRUE (barHiddenWhileOpen);
}
