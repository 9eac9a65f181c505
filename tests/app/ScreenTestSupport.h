// Helpers shared by the wizard screens' tests: a delegate that records actions, a click that lets
// JUCE deliver it, a check of the picture an image button shows right now, and a measurement's
// result record with a given suggestion.
#pragma once
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "MessageLoop.h"
#include "audio/SpeakerSetting.h"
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

/** A record as a successful measurement of `speaker` leaves it, suggesting the knobs at hz, q
    and depth (hz 0: no cut), its curve flat at levelDb. */
inline std::unique_ptr<SpeakerSetting> suggestingRecord (int speaker, int hz, int q, int depth, float levelDb = 0.0f)
{
    auto record = std::make_unique<SpeakerSetting>();
    std::vector<float> curve (record->fftDataSize(), levelDb / 20.0f);  // the curve is in dB / 20
    record->setSettings (hz, q, depth, curve.data());
    record->setSpeaker (speaker);
    record->setFlatnessNow (1.5f);
    record->setFlatnessPredicted (hz != 0 ? 0.5f : 1.5f);
    record->setAveragedBlocks (10);
    return record;
}
} // namespace quarveltest
