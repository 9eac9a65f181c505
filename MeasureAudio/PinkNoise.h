#pragma once

#include <cstdint>

// State of one pink channel (Voss-McCartney rows). Set up by the generator, not here.
struct PinkNoise
{
    PinkNoise() {}
    ~PinkNoise() {}

    int32_t rows[30];
    int32_t runningSum;
    uint32_t index;
    uint32_t indexMask;
    float scalar;
};

// Pink test noise into interleaved two-channel float buffers.
class CPinkNoiseGenerator
{
public:
    enum EPinkChannel : int32_t
    {
        ePinkLeft = 1,
        ePinkRight = 2,
        ePinkBoth = 3
    };

    CPinkNoiseGenerator();

    bool Initialize(EPinkChannel channel);
    bool IsInitialized() const { return m_initialized; }
    bool SetDuration(int milliseconds, double sampleRate, int framesPerBuffer);
    int DurationLeftInSamples() const { return m_remaining; }
    bool DecrementDuration(int samples);
    bool Generate(float* buffer, int frames);

private:
    static void SetUpRows(PinkNoise& state);
    int32_t GenerateRandomNumber();
    float GeneratePinkNoise(PinkNoise* state);

    EPinkChannel m_channel;
    bool m_initialized;
    int32_t m_remaining;
    PinkNoise m_left;
    PinkNoise m_right;
    uint32_t m_seed;
};
