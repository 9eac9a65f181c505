/*
 * Produces pink noise by summing 16 random rows that are renewed at different rates, plus one
 * fresh random number per sample. Initialize seeds the generator and clears the rows, after which
 * Generate fills stereo frames. Left and right have their own rows but draw from one shared random
 * sequence. The remaining duration is only counted here; Generate does not consult it.
 */
#include "PinkNoise.h"

#include "WhiteNoise.h"

#include <cstdlib>
#include <ctime>

CPinkNoiseGenerator::CPinkNoiseGenerator()
    : m_channel(static_cast<EPinkChannel>(0)), m_initialized(false), m_remaining(0), m_seed(0)
{
}

bool CPinkNoiseGenerator::Initialize(EPinkChannel channel)
{
    // A repeated call keeps the first channel, seed and rows.
    if (m_initialized)
        return true;
    m_channel = channel;
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_seed = static_cast<uint32_t>(std::rand());
    SetUpRows(m_left);
    SetUpRows(m_right);
    m_initialized = true;
    return true;
}

void CPinkNoiseGenerator::SetUpRows(PinkNoise& state)
{
    state.index = 0;
    state.indexMask = (1u << 16) - 1u;
    // This is 2^-30. Seventeen numbers of at most 2^23 in size add up to at most 17/128, about
    // 0.133, after scaling, and their sum fits in 32 bits.
    state.scalar = 1.0f / 1073741824.0f;
    for (int i = 0; i < 16; ++i)
        state.rows[i] = 0;
    state.runningSum = 0;
}

bool CPinkNoiseGenerator::SetDuration(int milliseconds, double sampleRate, int framesPerBuffer)
{
    (void)framesPerBuffer;
    m_remaining = DurationToSamples(milliseconds, sampleRate);
    return true;
}

bool CPinkNoiseGenerator::DecrementDuration(int samples)
{
    m_remaining = m_remaining - samples;
    return true;
}

int32_t CPinkNoiseGenerator::GenerateRandomNumber()
{
    m_seed = m_seed * 196314165u + 907633515u;
    // A signed 24-bit number: the top bits of the new seed, sign extended.
    return static_cast<int32_t>(m_seed) >> 8;
}

float CPinkNoiseGenerator::GeneratePinkNoise(PinkNoise* state)
{
    state->index = (state->index + 1u) & state->indexMask;
    // Index 0 has no set bit, so the search below would never end; that sample keeps all rows.
    if (state->index != 0u)
    {
        // The number of trailing zero bits picks the row: index 12 (binary 1100) renews row 2. Row
        // 0 changes at every odd index, each further row half as often, and a 16-bit index never
        // gets past row 15.
        int n = 0;
        uint32_t bits = state->index;
        while ((bits & 1u) == 0u)
        {
            bits >>= 1;
            ++n;
        }
        // Swapping the old value for the new keeps runningSum equal to the sum of the rows without
        // adding them all up again.
        state->runningSum -= state->rows[n];
        const int32_t r = GenerateRandomNumber();
        state->runningSum += r;
        state->rows[n] = r;
    }
    const int32_t extra = GenerateRandomNumber();
    return state->scalar * static_cast<float>(state->runningSum + extra);
}

bool CPinkNoiseGenerator::Generate(float* buffer, int frames)
{
    if (!m_initialized || buffer == nullptr || frames <= 0)
        return false;
    for (int i = 0; i < frames; ++i)
    {
        buffer[2 * i] = (m_channel & 1) ? GeneratePinkNoise(&m_left) : 0.0f;
        buffer[2 * i + 1] = (m_channel & 2) ? GeneratePinkNoise(&m_right) : 0.0f;
    }
    return true;
}
