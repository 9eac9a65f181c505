// The EQ calculator in its modal dialog, opened from the measurement step in a real window:
// the dialog's shape, Escape and the close button, measurement messages that keep arriving
// while it is open, and the tooltips of its controls.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

#include "screens/EQCalculatorPopup.h"
#include "widgets/FreqKnob.h"
#include "widgets/GraphView.h"
#include "MessageLoop.h"
#include "SkipOrFail.h"
#include "widgets/ProgressSlider.h"
#include "audio/QuarvelAudioEngine.h"
#include "look/QuarvelSkin.h"
#include "screens/StepSix.h"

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

/** Puts the pointer at a screen position and lets the window see the move (a bare X server
    sends no motion event for a warped pointer). */
void moveMouseTo (juce::Component& window, juce::Point<float> screenPos)
{
    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (screenPos);
    if (auto* peer = window.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPos),
                                juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

/** The tooltip window on show, inside `window` or on the desktop of its own; nullptr if none. */
juce::TooltipWindow* shownTooltip (juce::Component& window)
{
    std::function<juce::TooltipWindow* (juce::Component&)> search = [&search] (juce::Component& c) -> juce::TooltipWindow* {
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (&c); tip != nullptr && tip->isShowing())
            return tip;
        for (auto* child : c.getChildren())
            if (auto* tip = search (*child))
                return tip;
        return nullptr;
    };
    if (auto* tip = search (window))
        return tip;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* tip = dynamic_cast<juce::TooltipWindow*> (desktop.getComponent (i)); tip != nullptr && tip->isShowing())
            return tip;
    return nullptr;
}

/** Whether the tooltip window, painted as it is now, looks exactly like the skin's tooltip
    for `text` (which also tells the text it shows). */
bool showsTip (juce::TooltipWindow& tip, juce::LookAndFeel& skin, const juce::String& text)
{
    juce::Image expected (juce::Image::ARGB, tip.getWidth(), tip.getHeight(), true);
    {
        juce::Graphics g (expected);
        skin.drawTooltip (g, text, tip.getWidth(), tip.getHeight());
    }
    const auto shown = tip.createComponentSnapshot (tip.getLocalBounds(), false, 1.0f);
    if (shown.getBounds() != expected.getBounds())
        return false;
    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            if (shown.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return false;
    return true;
}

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

juce::Component* textBoxOf (juce::Slider& s)
{
    for (auto* child : s.getChildren())
        if (dynamic_cast<juce::Label*> (child) != nullptr)
            return child;
    return nullptr;
}

juce::Component* arrowOf (juce::Slider& s)
{
    for (auto* child : s.getChildren())
        if (dynamic_cast<juce::Button*> (child) != nullptr)
            return child;
    return nullptr;
}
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

TEST_F (EQCalculatorWindow, ControlsShowTheirTooltipsAfterTheUsualDelay)
{
    struct Case
    {
        const char* what;
        std::function<juce::Component* (EQCalculatorPopup&)> target;
        juce::String tip;
    };
    const Case cases[] = {
        { "frequency knob", [] (EQCalculatorPopup& p) { return (juce::Component*) p.getSettingWidget()->getFreqKnob(); }, "40" },
        // The slider hands its own hint to its arrows.
        { "Q arrow", [] (EQCalculatorPopup& p) { return arrowOf (*p.getQSlider()); }, "Type or spin the desired Q value..." },
        { "frequency number box", [] (EQCalculatorPopup& p) { return textBoxOf (*p.getFreqSlider()); },
          "Type or spin the desired frequency value..." },
    };

    // A failed assertion leaves this early; the dialog is closed either way.
    const auto hoverEach = [&] (TempDlg& dialog) {
        auto* popup = dynamic_cast<EQCalculatorPopup*> (dialog.getContentComponent());
        ASSERT_NE (popup, nullptr);
        // Tooltips only show for the application in front.
        ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 3000));
        // A spot of the background picture, which has no tooltip.
        const auto away = popup->localPointToGlobal (juce::Point<int> (60, 60)).toFloat();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto* target = c.target (*popup);
            ASSERT_NE (target, nullptr);
            moveMouseTo (dialog, away);
            // A new tip would show at once just after the last one went away.
            ASSERT_TRUE (pumpUntil ([&] { return shownTooltip (dialog) == nullptr; }, 3000));
            pumpFor (700);

            moveMouseTo (dialog, target->localPointToGlobal (target->getLocalBounds().getCentre()).toFloat());
            const auto restStart = juce::Time::getMillisecondCounter();
            ASSERT_TRUE (pumpUntil ([&] { return shownTooltip (dialog) != nullptr; }, 3000)) << "no tooltip";
            EXPECT_GE (juce::Time::getMillisecondCounter() - restStart, 650u);
            auto* tip = shownTooltip (dialog);
            EXPECT_TRUE (showsTip (*tip, skin, c.tip));
            EXPECT_EQ (tip->findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xCCB8955Bu);
        }

        if (const auto holdMs = juce::SystemStats::getEnvironmentVariable ("QUARVEL_HOLD_WINDOW_MS", {}).getIntValue())
            pumpFor (holdMs); // lets a person take a screenshot of the dialog with a tooltip on it
    };

    openFromTheScreen ([&] (TempDlg& dialog) {
        hoverEach (dialog);
        dialog.closeButtonPressed();
    });
}
