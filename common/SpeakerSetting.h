// The result record: a speaker's low-cut filter settings plus one spectrum of 16384 values.
#pragma once

#include <memory>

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

    int frequency() const;
    int q() const;
    int gain() const;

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
    std::unique_ptr<float[]> fftData;
    unsigned int fftSize = 16384;
};
