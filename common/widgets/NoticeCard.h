// The look the wizard's notes share: a tinted card with a thin frame, and a round mark on its
// left (a tick for good news, an exclamation mark for something to see to). One place draws them,
// so the suggestion, the notices and the warnings stay alike.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct NoticeCard
{
    enum class Mark
    {
        tick,
        exclamation
    };

    // The tinted card with its frame; `frame` defaults to the artwork's light gold.
    static void drawCard (juce::Graphics& g, juce::Rectangle<float> card);
    static void drawCard (juce::Graphics& g, juce::Rectangle<float> card, juce::Colour frame);

    // A disc of `disc` colour with the white mark, centred on `centre`.
    static void drawMark (juce::Graphics& g, juce::Point<float> centre, Mark mark, juce::Colour disc,
                          float radius = 7.0f);

    // The largest size from `size` down to `smallest`, in quarter points, at which `widthAt` fits
    // `width`; `smallest` when none does.
    static float fittedTextSize (const std::function<float (float)>& widthAt, float width, float size, float smallest);
};
