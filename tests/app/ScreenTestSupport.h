// Helpers shared by the wizard screens' tests: a delegate that records actions, a click that lets
// JUCE deliver it, and a check of the picture an image button shows right now.
#pragma once
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoop.h"
#include "screens/StateDelegator.h"

namespace quarveltest
{
struct ActionRecorder : StateDelegate
{
    std::vector<StateAction> actions;
    void handleStateAction (StateAction action) override { actions.push_back (action); }
};

/** Clicks like the user does (JUCE delivers the click asynchronously) and lets it arrive. */
inline void click (juce::Button* b)
{
    b->triggerClick();
    pumpFor (30);
}

/** Whether the button, painted as it is now, looks exactly like a button showing `picture` in
    every state (same size, scaled to fit keeping proportions). */
inline bool showsPicture (juce::Button* b, const juce::Image& picture)
{
    juce::ImageButton reference;
    reference.setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {}, 0.0f);
    reference.setSize (b->getWidth(), b->getHeight());

    const auto shown = b->createComponentSnapshot (b->getLocalBounds());
    const auto expected = reference.createComponentSnapshot (reference.getLocalBounds());
    if (shown.getBounds() != expected.getBounds())
        return false;

    for (int y = 0; y < shown.getHeight(); ++y)
        for (int x = 0; x < shown.getWidth(); ++x)
            if (shown.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace quarveltest
