/*
 * Routes each call to the pink or the white noise generator, depending on the type that Initialize
 * stored. Both generators exist side by side as members, so switching the type leaves the state of
 * the other one as it was. Initialize has to come first, because until then the type is eNoNoise
 * and nothing is forwarded.
 */
#include "NoiseGenerator.h"

bool NoiseGenerator::Initialize(ENoiseType type, ENoiseChannel channel)
{
    // Stored before the branches because IsInitialized(), which supplies the result, looks at it.
    m_type = type;
    // The cast carries the channel over by number: left 1, right 2 and both 3 have the same values
    // in EPinkChannel.
    if (m_type == ePinkNoise)
        m_pink.Initialize(static_cast<CPinkNoiseGenerator::EPinkChannel>(channel));
    else if (m_type == eWhiteNoise)
        m_white.Initialize(static_cast<CWhiteNoiseGenerator::EWhiteChannel>(channel));
    return IsInitialized();
}

bool NoiseGenerator::IsInitialized() const
{
    if (m_type == ePinkNoise)
        return m_pink.IsInitialized();
    if (m_type == eWhiteNoise)
        return m_white.IsInitialized();
    return false;
}

bool NoiseGenerator::SetDuration(int milliseconds, double sampleRate, int framesPerBuffer)
{
    if (m_type == ePinkNoise)
        return m_pink.SetDuration(milliseconds, sampleRate, framesPerBuffer);
    if (m_type == eWhiteNoise)
        return m_white.SetDuration(milliseconds, sampleRate, framesPerBuffer);
    return false;
}

int NoiseGenerator::DurationLeftInSamples() const
{
    if (m_type == ePinkNoise)
        return m_pink.DurationLeftInSamples();
    if (m_type == eWhiteNoise)
        return m_white.DurationLeftInSamples();
    return 0;
}

bool NoiseGenerator::DecrementDuration(int samples)
{
    if (m_type == ePinkNoise)
        return m_pink.DecrementDuration(samples);
    if (m_type == eWhiteNoise)
        return m_white.DecrementDuration(samples);
    return false;
}

bool NoiseGenerator::Generate(float* buffer, int frames)
{
    if (m_type == ePinkNoise)
        return m_pink.Generate(buffer, frames);
    if (m_type == eWhiteNoise)
        return m_white.Generate(buffer, frames);
    return false;
}
