// The page "Save summary…" writes: both speakers' measured curves on one graph, each in its own
// colour with a legend, the setting suggested for each, when each was measured, the devices and
// the microphone's calibration. Drawn from plain data, so it needs no screen.
#pragma once
#include <juce_graphics/juce_graphics.h>

#include "SettingSuggester.h"

class SummaryPicture
{
public:
    /** One speaker's latest answer: its curve in dB relative to the 40-280 Hz mean, one level
        per frequency (NaN where there is none), and the suggestion worked out from it. */
    struct Speaker
    {
        SSuggestion suggestion;
        juce::Array<float> frequencies;
        juce::Array<float> levelsDb;
        juce::Time measuredAt;
    };

    struct Data
    {
        Speaker left, right;
        juce::String devices;         // the route, as the devices line says it, without the microphone
        juce::String micCalibration;  // the calibration file's name; empty without one
        juce::String product;         // program and version
    };

    /** An A4 page at 150 dots per inch, portrait. */
    static constexpr int width = 1240;
    static constexpr int height = 1754;

    static juce::Image render (const Data& data);

    /** Where the graph's curves are drawn on the page. */
    static juce::Rectangle<int> plotArea();
    /** Each speaker's curve colour (0 left, 1 right): blue and orange, told apart also by
        readers who confuse red and green. */
    static juce::Colour curveColour (int speaker);
};
