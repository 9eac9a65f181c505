/*
 * Hosts whichever screen the state machine has active without owning it. Once showStateMachine has
 * registered the window as a listener, each state-changed message makes it ask for the active
 * screen and swap that in.
 */
#include "app/TamselMainWindow.h"

#include "app/QuarvelStateMachine.h"

namespace
{
juce::String windowTitle()
{
    juce::String version;
    // Without an application object the version stays empty and the title ends after the name.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        version = app->getApplicationVersion();
    return "VESSIK Quarvel " + version;
}
} // namespace

TamselMainWindow::TamselMainWindow(QuarvelStateMachine* newViewController)
    : juce::DocumentWindow(windowTitle(), juce::Colours::lightgrey,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    viewController = newViewController;

    setTitleBarHeight(15);
    setUsingNativeTitleBar(false);
    setResizable(false, false);

    tooltipWindow = std::make_unique<juce::TooltipWindow>(this, 700);
    tooltipWindow->setOpaque(false);

    if (viewController != nullptr)
        showStateMachine(viewController);
    else
        centreWithSize(getWidth(), getHeight());
}

void TamselMainWindow::showStateMachine(QuarvelStateMachine* stateMachine)
{
    viewController = stateMachine;
    if (viewController == nullptr || viewController->activeComponent() == nullptr)
        return;

    // Reached only when there is a screen to show; on the early return above, the window stays
    // unregistered and hidden.
    viewController->addActionListener(this);
    // The true makes the window take the screen's size, which is why it is centred only
    // afterwards.
    setContentNonOwned(viewController->activeComponent(), true);

    // Placed before it is shown: moving a mapped window costs the display a round trip and a
    // repaint before the first picture appears.
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
}

TamselMainWindow::~TamselMainWindow()
{
    tooltipWindow.reset();

    // The screen belongs to the state machine: take it out without deleting it.
    clearContentComponent();
}

void TamselMainWindow::setViewController(QuarvelStateMachine* newViewController)
{
    viewController = newViewController;
}

void TamselMainWindow::setActiveComponent(juce::Component* component)
{
    // A null component leaves the present screen in place.
    if (component == nullptr)
        return;

    setContentNonOwned(component, true);
    setVisible(true);
}

void TamselMainWindow::closeButtonPressed()
{
    juce::JUCEApplication::quit();
}

void TamselMainWindow::actionListenerCallback(const juce::String& message)
{
    if (message != QuarvelStateMachine::sStateChangedMessage)
        return;

    // Action messages are delivered asynchronously, so the screen is asked for now, not taken from
    // the message. After two quick changes both messages show the latest one.
    if (viewController != nullptr)
        if (auto* active = viewController->activeComponent())
            setActiveComponent(active);
}
