#pragma once

#include "PinkNoise.h"
#include "WhiteNoise.h"

#include <cstdint>

enum ENoiseType : int32_t
{
    eNoNoise = 0,
    eWhiteNoise = 1,
    ePinkNoise = 2
};

// Bit 0 selects the left sample of each frame, bit 1 the right one.
enum ENoiseChannel : int32_t
{
    eLeftChannel = 1,
    eRightChannel = 2,
    eBothChannels = 3
};

// Front that forwards every call to the generator picked by the noise type.
// With any type but white or pink every operation answers false or 0.
class NoiseGenerator
{
public:
    NoiseGenerator() : m_type(eNoNoise) {}

    bool Initialize(ENoiseType type, ENoiseChannel channel);
    bool IsInitialized() const;
    bool SetDuration(int milliseconds, double sampleRate, int framesPerBuffer);
    int DurationLeftInSamples() const;
    bool DecrementDuration(int samples);
    bool Generate(float* buffer, int frames);
    ENoiseType Type() const { return m_type; }

private:
    ENoiseType m_type;
    CPinkNoiseGenerator m_pink;
    CWhiteNoiseGenerator m_white;
};
