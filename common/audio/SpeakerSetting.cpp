/*
 * Keeps one speaker's filter settings, flatness figures, measured power and spectrum as a plain
 * store: setters overwrite, getters return what was last stored. The spectrum sits in one heap
 * array allocated at full length by the constructor, and its values are copied in and out, so no
 * caller holds a pointer into it. Settings and area data arrive through separate calls, so a
 * reused record keeps whatever is not set again.
 */
#include "audio/SpeakerSetting.h"

#include <algorithm>
#include <juce_core/juce_core.h>

SpeakerSetting::SpeakerSetting()
    : fftData(new float[16384]()), fftSize(16384) // zeroed, so a fresh record never holds garbage
{
}

SpeakerSetting::~SpeakerSetting() = default;

void SpeakerSetting::setFrequency(int newFrequency) { frequencyValue = newFrequency; }
void SpeakerSetting::setQ(int newQ) { qValue = newQ; }
void SpeakerSetting::setGain(int newGain) { gainValue = newGain; }
void SpeakerSetting::setFlatnessNow(float decibels) { flatnessNowValue = decibels; }
void SpeakerSetting::setFlatnessPredicted(float decibels) { flatnessPredictedValue = decibels; }
void SpeakerSetting::setSpeaker(int newSpeaker) { speakerValue = newSpeaker; }
void SpeakerSetting::setAveragedBlocks(int blocks) { averagedBlocksValue = blocks; }
void SpeakerSetting::setPower(const SMeasuredPower& newPower) { powerValue = newPower; }

void SpeakerSetting::setArea(const SSuggestion& suggestion, const CListeningArea* area)
{
    positionsValue = area != nullptr ? area->Positions() : 1;
    worstNowValue = suggestion.worstPositionNowDb;
    worstPredictedValue = suggestion.worstPositionPredictedDb;
    // Cleared before the null check, so a record reused for a single measurement does not keep the
    // band of an earlier area.
    lowestValue.clear();
    highestValue.clear();
    positionFlatnessValue.clear();
    if (area != nullptr)
    {
        lowestValue.assign(area->Lowest().begin(), area->Lowest().end());
        highestValue.assign(area->Highest().begin(), area->Highest().end());
        for (double db : area->FlatnessDb())
            positionFlatnessValue.push_back(static_cast<float>(db));
    }
}

void SpeakerSetting::setFFTData(float* source)
{
    std::copy(source, source + fftDataSize(), fftData.get());
}

void SpeakerSetting::setSettings(int newFrequency, int newQ, int newGain, float* newFFTData)
{
    // Flatness, speaker, power and area values are not touched here and stay as last set.
    setFrequency(newFrequency);
    setQ(newQ);
    setGain(newGain);
    setFFTData(newFFTData);
}

int SpeakerSetting::frequency() const { return frequencyValue; }
int SpeakerSetting::q() const { return qValue; }
int SpeakerSetting::gain() const { return gainValue; }
float SpeakerSetting::flatnessNow() const { return flatnessNowValue; }
float SpeakerSetting::flatnessPredicted() const { return flatnessPredictedValue; }
int SpeakerSetting::speaker() const { return speakerValue; }
int SpeakerSetting::averagedBlocks() const { return averagedBlocksValue; }
const SMeasuredPower& SpeakerSetting::power() const { return powerValue; }

void SpeakerSetting::getFFTData(float* destination) const
{
    std::copy(fftData.get(), fftData.get() + fftDataSize(), destination);
}

unsigned int SpeakerSetting::fftDataSize() const { return fftSize; }

float SpeakerSetting::getFFTValue(unsigned int index) const
{
    // The index is unsigned, so a negative int passed in wraps to a huge value and is caught here
    // too. Index 16383 is the last one read; 16384 gives 0, also in release builds, where the
    // assertion does nothing.
    if (index >= fftDataSize())
    {
        jassertfalse; // caller asked past the end of the spectrum
        return 0.0f;
    }
    return fftData[index];
}
