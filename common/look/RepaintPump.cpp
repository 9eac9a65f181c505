/*
 * Compares, on timer ticks, the time since the last vertical blank with kSilenceMs and, once the
 * silence has lasted that long, makes the window peers paint what they have pending. The blank
 * listener follows the watched window's current peer: timerCallback calls watch when that peer
 * changes, and onVBlank restarts the silence count and ends the pumping.
 */
#include "look/RepaintPump.h"

namespace
{
const juce::String kPumpingLine("The display reports no vertical blanks: the windows are drawn on a timer.");
} // namespace

RepaintPump::RepaintPump(juce::Component& windowToWatch) : window(&windowToWatch)
{
    startTimer(kIntervalMs);
}

RepaintPump::~RepaintPump()
{
    stopTimer();
    watch(nullptr);
}

void RepaintPump::watch(juce::ComponentPeer* peer)
{
    // A peer may have gone with its window; only a live one still holds this listener.
    if (watched != nullptr && juce::ComponentPeer::isValidPeer(watched))
        watched->removeVBlankListener(this);
    watched = peer;
    // A new peer gets the full 250 ms to report its first blank before the pump steps in.
    lastBlankMs = juce::Time::getMillisecondCounter();
    if (watched != nullptr)
        watched->addVBlankListener(this);
}

void RepaintPump::onVBlank()
{
    lastBlankMs = juce::Time::getMillisecondCounter();
    pumping = false;
}

void RepaintPump::timerCallback()
{
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (peer != watched)
        watch(peer);
    // The subtraction is unsigned, so the elapsed time stays right when the millisecond counter
    // wraps to zero.
    if (peer == nullptr || juce::Time::getMillisecondCounter() - lastBlankMs < (juce::uint32) kSilenceMs)
        return;

    // The flag limits the log to one line per spell of silence; onVBlank clears it.
    if (! pumping)
    {
        pumping = true;
        juce::Logger::writeToLog(kPumpingLine);
    }
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* each = juce::ComponentPeer::getPeer(i))
            each->performAnyPendingRepaintsNow();
}
