// The result record: a speaker's low-cut filter settings plus one spectrum of 16384 values. After a
// measurement the settings are the suggested ones (frequency 0: no cut), with the flatness of the
// measured curve and the one predicted with the suggested cut, and the speaker measured.
#pragma once

#include <memory>

#include "ListeningArea.h"
#include "MeasuredPower.h"
#include "SettingSuggester.h"

class SpeakerSetting
{
public:
    SpeakerSetting();
    ~SpeakerSetting();

    SpeakerSetting(const SpeakerSetting&) = delete;
    SpeakerSetting& operator=(const SpeakerSetting&) = delete;

    // Stored as given: the record does no range checking.
    void setFrequency(int newFrequency);
    void setQ(int newQ);
    void setGain(int newGain);

    /** Copies exactly fftDataSize() floats from source. */
    void setFFTData(float* source);

    /** setFrequency, setQ, setGain and setFFTData, in that order. */
    void setSettings(int newFrequency, int newQ, int newGain, float* newFFTData);

    void setFlatnessNow(float decibels);
    void setFlatnessPredicted(float decibels);
    void setSpeaker(int newSpeaker);
    void setAveragedBlocks(int blocks);
    /** The measurement's power behind the spectrum (see SMeasuredPower); empty when not known. */
    void setPower(const SMeasuredPower& newPower);
    /** What a measurement at the next microphone position adds: the area's positions, its
        least flat position's flatness now and predicted (from the suggestion), and per line
        the lowest and highest of the positions' curves. A null area: one position, no band. */
    void setArea(const SSuggestion& suggestion, const CListeningArea* area);

    /** The suggested setting: frequency in Hz, Q position, depth position (0: no cut). gain() is
        the depth position under its older name. */
    int frequency() const;
    int q() const;
    int gain() const;
    int depthPosition() const { return gain(); }

    /** Standard deviation in dB over 40-280 Hz of the measured curve, and of the curve predicted
        with the suggested cut (the same as now without a cut). */
    float flatnessNow() const;
    float flatnessPredicted() const;
    /** QuarvelAudioEngine::Speaker of the measurement: 0 left, 1 right, 2 both. */
    int speaker() const;
    /** How many captured blocks the spectrum averages; 0 when not known. */
    int averagedBlocks() const;
    const SMeasuredPower& power() const;
    /** The microphone positions the spectrum is the listening area of (1: a single measurement). */
    int positions() const { return positionsValue; }
    float worstPositionNow() const { return worstNowValue; }
    float worstPositionPredicted() const { return worstPredictedValue; }
    /** dB / 20 per line from line 0, as the spectrum; empty for one position. */
    const std::vector<float>& positionsLowest() const { return lowestValue; }
    const std::vector<float>& positionsHighest() const { return highestValue; }
    /** Each position's own flatness (dB over 40-280 Hz), in the order measured; empty for one. */
    const std::vector<float>& positionFlatness() const { return positionFlatnessValue; }
    /** Each position's power, in the order measured; for one position, its power() alone (empty
        when that is not known). */
    const std::vector<SMeasuredPower>& positionPowers() const { return positionPowersValue; }
    void setPositionPowers(const std::vector<SMeasuredPower>& powers) { positionPowersValue = powers; }

    /** Copies exactly fftDataSize() floats into destination. */
    void getFFTData(float* destination) const;

    unsigned int fftDataSize() const;

    /** Value index of the spectrum; an index at or past fftDataSize() asserts and gives 0. */
    float getFFTValue(unsigned int index) const;

private:
    // The accessors already use the plain names, so the stored values carry a suffix.
    int frequencyValue = 0;
    int qValue = 0;
    int gainValue = 0;
    float flatnessNowValue = 0.0f;
    float flatnessPredictedValue = 0.0f;
    int speakerValue = 0;
    int averagedBlocksValue = 0;
    SMeasuredPower powerValue;
    int positionsValue = 1;
    float worstNowValue = 0.0f;
    float worstPredictedValue = 0.0f;
    std::vector<float> lowestValue;
    std::vector<float> highestValue;
    std::vector<float> positionFlatnessValue;
    std::vector<SMeasuredPower> positionPowersValue;
    std::unique_ptr<float[]> fftData;
    unsigned int fftSize = 16384;
};
