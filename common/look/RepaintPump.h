// JUCE draws a window's pending changes when the display reports a vertical blank. On Windows it
// waits for those through DXGI; where that wait fails (wine does not implement it), the first
// picture of a window is its last, and buttons, screens and curves seem dead. The pump watches one window's blanks and, while none
// has come for a while, draws the pending changes of every window itself.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class RepaintPump : private juce::Timer, private juce::ComponentPeer::VBlankListener
{
public:
    /** How long the display may stay silent before the pump draws, and how often it then does. */
    static constexpr int kSilenceMs = 250;
    static constexpr int kIntervalMs = 16;

    /** Watches the blanks of the window that `window` is on, while that exists. */
    explicit RepaintPump(juce::Component& window);
    ~RepaintPump() override;

    /** Whether the pump is drawing the windows because the display stays silent. */
    bool isPumping() const noexcept { return pumping; }

private:
    void timerCallback() override;
    void onVBlank() override;
    void watch(juce::ComponentPeer* peer);

    juce::Component::SafePointer<juce::Component> window;
    juce::ComponentPeer* watched = nullptr;
    juce::uint32 lastBlankMs = 0;
    bool pumping = false;

    JUCE_DECLARE_NON_COPYABLE(RepaintPump)
};
