/*
 * Turns the mouse events of one watched component into a pair of callbacks: mouseHovered once the
 * mouse has rested long enough, mouseMovedAfterHover when that rest ends. Movement restarts a
 * countdown, and the timer callback confirms the rest against the clock before reporting it. The
 * hasJustHovered flag ties the two calls together, so neither comes twice in a row.
 */
#include "widgets/HoverDetector.h"

#include "audio/Deadline.h"

#include <algorithm>

HoverDetector::HoverDetector (int hoverTime)
    : hoverTimeMillisecs (hoverTime)
{
}

HoverDetector::~HoverDetector()
{
    setHoverComponent (nullptr);
}

void HoverDetector::setHoverTimeMillisecs (int newTimeInMillisecs)
{
    hoverTimeMillisecs = newTimeInMillisecs;
}

void HoverDetector::setHoverComponent (juce::Component* newSourceComponent)
{
    if (source.getComponent() == newSourceComponent)
        return;

    // Comes before the source changes, so a hover still showing is ended while its own component
    // is the current one.
    watcher.cancel();

    if (source != nullptr)
        source->removeMouseListener (&watcher);

    source = newSourceComponent;

    if (source != nullptr)
        source->addMouseListener (&watcher, false);
}

void HoverDetector::Watcher::restart (juce::Point<int> position)
{
    const bool moved = position != lastPosition;
    lastPosition = position;

    if (hasJustHovered && ! moved)
        return; // a repeated event at the same spot is not a movement

    if (hasJustHovered)
    {
        hasJustHovered = false;
        owner.mouseMovedAfterHover();
    }

    lastMoveTime = Deadline::nowMs();
    startTimer (owner.hoverTimeMillisecs);
}

void HoverDetector::Watcher::cancel()
{
    stopTimer();

    if (hasJustHovered)
    {
        hasJustHovered = false;
        owner.mouseMovedAfterHover();
    }
}

void HoverDetector::Watcher::timerCallback()
{
    // A restarted timer can fire early (the timer thread counts from its own last wake-up),
    // so the rest is measured from the last movement itself.
    const Deadline rest (owner.hoverTimeMillisecs, lastMoveTime);

    if (! rest.passed())
    {
        // With a hover time of 400 ms and 390 ms elapsed, the timer runs 10 ms more; the lower
        // bound of 1 keeps the interval positive.
        startTimer ((int) std::max<std::int64_t> (1, owner.hoverTimeMillisecs - rest.elapsedMs()));
        return;
    }

    stopTimer();

    auto* comp = owner.source.getComponent();

    if (comp == nullptr)
        return;

    const auto position = comp->getMouseXYRelative();

    if (comp->reallyContains (position, false))
    {
        hasJustHovered = true;
        owner.mouseHovered (position.x, position.y);
    }
}
