/*
 * Fills interleaved stereo buffers with rand() noise on the channels chosen at initialisation.
 * Generate returns false until Initialize has run. The count of samples left is separate: Generate
 * neither reads nor lowers it, so the caller must call DecrementDuration.
 */
#include "WhiteNoise.h"

#include <climits>
#include <cstdlib>
#include <ctime>

int32_t DurationToSamples(int milliseconds, double sampleRate)
{
    const double samples = static_cast<double>(milliseconds) * sampleRate / 1000.0;
    // Negated so that NaN, which fails every ordered comparison, is caught here and never reaches
    // the cast.
    if (!(samples > static_cast<double>(INT_MIN)))
        return samples != samples ? 0 : INT_MIN;
    if (!(samples < static_cast<double>(INT_MAX)))
        return INT_MAX;
    return static_cast<int32_t>(samples);
}

CWhiteNoiseGenerator::CWhiteNoiseGenerator()
    : m_channel(static_cast<EWhiteChannel>(0)), m_initialized(false), m_remaining(0)
{
}

bool CWhiteNoiseGenerator::Initialize(EWhiteChannel channel)
{
    // A repeat call keeps the first channel and does not reseed.
    if (m_initialized)
        return true;
    m_channel = channel;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_initialized = true;
    return true;
}

bool CWhiteNoiseGenerator::SetDuration(int milliseconds, double sampleRate, int framesPerBuffer)
{
    (void)framesPerBuffer;
    m_remaining = DurationToSamples(milliseconds, sampleRate);
    return true;
}

bool CWhiteNoiseGenerator::DecrementDuration(int samples)
{
    m_remaining = m_remaining - samples;
    return true;
}

float RandomToSample(int value, int randMax)
{
    // Half of the range's size, not half its largest value: with 16383 for a 32767 range the
    // largest value came out at 1.00006, beyond full scale.
    const double half = static_cast<double>(randMax) / 2.0 + 0.5;
    // With randMax 32767, half is 16384: 0 gives -1 and 32767 gives 16383 / 16384, just under 1.
    return static_cast<float>((static_cast<double>(value) - half) / half);
}

float CWhiteNoiseGenerator::GenerateWhiteNoise()
{
    return RandomToSample(std::rand(), RAND_MAX);
}

bool CWhiteNoiseGenerator::Generate(float* buffer, int frames)
{
    if (!m_initialized || buffer == nullptr || frames <= 0)
        return false;
    for (int i = 0; i < frames; ++i)
    {
        // Each active channel draws its own value, so left and right are not copies.
        buffer[2 * i] = (m_channel & 1) ? GenerateWhiteNoise() : 0.0f;
        buffer[2 * i + 1] = (m_channel & 2) ? GenerateWhiteNoise() : 0.0f;
    }
    return true;
}
