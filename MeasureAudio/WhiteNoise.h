#pragma once

#include <cstdint>

// White test noise from the standard library's random generator.
class CWhiteNoiseGenerator
{
public:
    enum EWhiteChannel : int32_t
    {
        eWhiteLeft = 1,
        eWhiteRight = 2,
        eWhiteBoth = 3
    };

    CWhiteNoiseGenerator();

    bool Initialize(EWhiteChannel channel);
    bool IsInitialized() const { return m_initialized; }
    bool SetDuration(int milliseconds, double sampleRate, int framesPerBuffer);
    int DurationLeftInSamples() const { return m_remaining; }
    bool DecrementDuration(int samples);
    bool Generate(float* buffer, int frames);

private:
    float GenerateWhiteNoise();

    EWhiteChannel m_channel;
    bool m_initialized;
    int32_t m_remaining;
};

// Samples for a duration, truncated toward zero and kept within the int range.
int32_t DurationToSamples(int milliseconds, double sampleRate);

// One of rand()'s values 0..randMax as a sample centred on 0 within [-1, 1]. randMax is passed in
// so that every library's range can be checked on any one of them (Windows' is 32767).
float RandomToSample(int value, int randMax);
