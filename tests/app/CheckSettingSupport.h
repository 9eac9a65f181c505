// Made-up measurements for the tests of "Check my setting": a synthetic room (a bell), measured
// with a real measurement's noise (ten blocks, each line's power exponentially distributed around
// the room's), with or without a speaker's knob cut, left in a result record as the engine leaves
// it: curve, power and the suggestion worked out from that power.
#pragma once

#include <cmath>
#include <cstdlib>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/SpeakerSetting.h"
#include "ExpectedCutPower.h"
#include "MeasurementGrid.h"
#include "SettingSuggester.h"
#include "TamselEqKnobMaps.h"

namespace quarveltest
{
/** Power per line of a room with a bell (1 elsewhere); gain 0 is a flat room. */
inline std::vector<double> bellRoom (double centreHz, double gainDb, double octaves)
{
    const int lines = SMeasurementGrid::kPowerLines;
    const double r = std::pow (2.0, octaves);
    const double q = std::sqrt (r) / (r - 1.0);
    const double a = std::pow (10.0, gainDb / 40.0);
    std::vector<double> p ((size_t) lines, 1.0);
    for (int i = 1; i < lines; ++i)
    {
        const std::complex<double> s (0.0, i * (double) SMeasurementGrid::kLineSpacingHz / centreHz);
        p[(size_t) i] = std::norm ((s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0));
    }
    return p;
}

/** The room with a speaker's knob cut in, as a measurement sees it on average. */
inline std::vector<double> withCut (std::vector<double> room, const SKnobSetting& s)
{
    if (! s.IsCut())
        return room;
    const auto ratios = CExpectedCutPower::AmplitudeRatios (s.frequencyHz, s.qPosition, s.depthPosition, (int) room.size());
    for (size_t i = 0; i < room.size(); ++i)
        room[i] *= ratios[i] * ratios[i];
    return room;
}

/** The marked frequency next to `hz` on the knob, above it unless it is the last mark. */
inline int neighbouringMark (int hz)
{
    const auto& marks = TamselEqKnobMaps::kMarkedFrequencies;
    for (int i = 0; i < 31; ++i)
        if (marks[i] == hz)
            return marks[i + 1];
    return marks[30];
}

/** A record as the engine leaves it after measuring `room` on `speaker`. */
inline std::unique_ptr<SpeakerSetting> measuredRecord (const std::vector<double>& room, int speaker, std::mt19937& random,
                                                       bool withPower = true)
{
    std::exponential_distribution<double> factor (1.0);
    SMeasuredPower power;
    power.averaged.assign (room.size(), 0.0);
    const int blocks = 10;
    for (int b = 0; b < blocks; ++b)
    {
        std::vector<float> block (room.size());
        for (size_t i = 0; i < room.size(); ++i)
        {
            block[i] = (float) (room[i] * factor (random));
            power.averaged[i] += (double) block[i] / blocks;
        }
        power.blocks.push_back (block);
    }

    auto record = std::make_unique<SpeakerSetting>();
    // The curve in dB / 20, unsmoothed: the graph only needs one to draw.
    std::vector<float> spectrum (record->fftDataSize(), 0.0f);
    for (size_t i = 1; i < room.size(); ++i)
        spectrum[i] = (float) (std::log10 (power.averaged[i]) / 2.0);
    record->setFFTData (spectrum.data());

    const auto suggestion = CSettingSuggester (power).Suggest();
    record->setFrequency (suggestion.setting.frequencyHz);
    record->setQ (suggestion.setting.qPosition);
    record->setGain (suggestion.setting.depthPosition);
    record->setFlatnessNow (suggestion.flatnessNowDb);
    record->setFlatnessPredicted (suggestion.flatnessPredictedDb);
    record->setSpeaker (speaker);
    record->setAveragedBlocks (blocks);
    if (withPower)
        record->setPower (power);
    return record;
}
/** Saves a picture of the component as `name` in the folder QUARVEL_SCREENSHOT_DIR names, if it
    names one; true unless the picture could not be written. */
inline bool screenshotIfAsked (juce::Component& component, const char* name)
{
    const char* dir = std::getenv ("QUARVEL_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == 0)
        return true;
    const juce::File file (juce::File (juce::String (dir)).getChildFile (name));
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk()
           && juce::PNGImageFormat().writeImageToStream (component.createComponentSnapshot (component.getLocalBounds()), out);
}
} // namespace quarveltest
