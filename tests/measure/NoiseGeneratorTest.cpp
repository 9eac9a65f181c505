/*
 * Checks the noise generators by the samples they write and the results their calls return.
 * Buffers hold interleaved stereo, left at even positions and right at odd ones. Seeding follows
 * the clock second, so tests that depend on the seed repeat their setup until the time reads the
 * same before and after it. Pink output is then compared value for value with an integer model
 * started from the same seed, while white output is judged by range and mean. The other cases
 * cover channel masks, repeated initialisation, duration counting and refused calls.
 */
#include "NoiseGenerator.h"
#include "WhiteNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
// Pink noise written out from its definition, for one channel.
class PinkReference
{
public:
    explicit PinkReference(uint32_t seed) : m_seed(seed) {}

    // Draws the row value before the extra value added to the output, and this order must hold
    // because both come from one sequence. The first call has index 1, so it puts the first draw
    // in row 0 and returns that plus the second draw, scaled.
    float Next()
    {
        m_index = (m_index + 1u) & 0xFFFFu;
        // Index 0 has no set bit for the loop below to find, so that step keeps all rows and draws
        // only once.
        if (m_index != 0u)
        {
            // n is the number of trailing zero bits: index 12 (binary 1100) gives 2. Row 0
            // therefore changes on odd indices, row 1 on every fourth index, and each further row
            // half as often. A nonzero 16-bit index keeps n within 0 to 15.
            int n = 0;
            while (((m_index >> n) & 1u) == 0u)
                ++n;
            m_sum -= m_rows[n];
            m_rows[n] = Random();
            m_sum += m_rows[n];
        }
        return (1.0f / 1073741824.0f) * static_cast<float>(m_sum + Random());
    }

    // Advances the seed modulo 2^32 and keeps the top 24 bits with their sign, giving -8388608 to
    // 8388607. Seventeen such values, sixteen rows and one extra, fit easily in an int32_t.
    int32_t Random()
    {
        m_seed = m_seed * 196314165u + 907633515u;
        return static_cast<int32_t>(m_seed) >> 8;
    }

private:
    uint32_t m_seed;
    uint32_t m_index = 0;
    int32_t m_rows[16] = {};
    // Equals the total of m_rows between calls, so a step swaps one row's value instead of adding
    // up sixteen.
    int32_t m_sum = 0;
};

std::vector<float> Generate(NoiseGenerator& generator, int frames)
{
    // The 99.0f fill lies outside the range of any sample, so a position the generator leaves
    // unwritten, even on a silent channel, shows up in the checks.
    std::vector<float> buffer(2 * static_cast<size_t>(frames), 99.0f);
    EXPECT_TRUE(generator.Generate(buffer.data(), frames));
    return buffer;
}

// Initialises `generator` afresh and returns the calendar second it was seeded with. A generator
// seeds itself on its first Initialize only, so when the second changes during that call the
// attempt is thrown away and a new generator is seeded, until the seed is known for certain.
std::time_t InitializeWithin(NoiseGenerator& generator, ENoiseType type, ENoiseChannel channel)
{
    for (;;)
    {
        generator = NoiseGenerator();
        const std::time_t before = std::time(nullptr);
        EXPECT_TRUE(generator.Initialize(type, channel));
        if (std::time(nullptr) == before)
            return before;
    }
}
} // namespace

TEST(NoiseGenerator, ChannelMaskSelectsTheNoisyHalfOfEachFrame)
{
    struct Case
    {
        ENoiseType type;
        ENoiseChannel channel;
        bool left, right;
    };
    const Case cases[] = {
        {eWhiteNoise, eLeftChannel, true, false},  {eWhiteNoise, eRightChannel, false, true},
        {eWhiteNoise, eBothChannels, true, true},  {ePinkNoise, eLeftChannel, true, false},
        {ePinkNoise, eRightChannel, false, true},  {ePinkNoise, eBothChannels, true, true},
    };
    for (const Case& c : cases)
    {
        NoiseGenerator generator;
        ASSERT_TRUE(generator.Initialize(c.type, c.channel));
        EXPECT_EQ(generator.Type(), c.type);
        const std::vector<float> buffer = Generate(generator, 4096);
        int leftNonZero = 0;
        int rightNonZero = 0;
        for (size_t i = 0; i < buffer.size(); i += 2)
        {
            leftNonZero += buffer[i] != 0.0f ? 1 : 0;
            rightNonZero += buffer[i + 1] != 0.0f ? 1 : 0;
        }
        SCOPED_TRACE(testing::Message() << "type " << c.type << " channel " << c.channel);
        // Each side is tested twice so that a count from 1 to 4000 fails whichever way the mask is
        // set. The margin below 4096 allows for noise samples that happen to be exactly zero.
        EXPECT_EQ(leftNonZero > 4000, c.left);
        EXPECT_EQ(leftNonZero == 0, !c.left);
        EXPECT_EQ(rightNonZero > 4000, c.right);
        EXPECT_EQ(rightNonZero == 0, !c.right);
    }
}

TEST(PinkNoise, FollowsTheRowMethodFromTheFirstSamplePastTheIndexWrap)
{
    NoiseGenerator generator;
    const std::time_t seeded = InitializeWithin(generator, ePinkNoise, eLeftChannel);
    // Repeats the seeding for the known second: the first rand() after srand() is the start value
    // for the model.
    std::srand(static_cast<unsigned>(seeded));
    const uint32_t seed = static_cast<uint32_t>(std::rand());

    const int frames = 65536 + 100;   // the index wraps to 0 at sample 65536
    const std::vector<float> buffer = Generate(generator, frames);

    PinkReference first(seed);
    const int32_t r1 = first.Random();
    const int32_t r2 = first.Random();
    EXPECT_EQ(buffer[0], (1.0f / 1073741824.0f) * static_cast<float>(r1 + r2));

    PinkReference reference(seed);
    int mismatches = 0;
    float largest = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        // Exact comparison works because both sides convert the same integer to float and scale it
        // by a power of two.
        mismatches += buffer[2 * i] != reference.Next() ? 1 : 0;
        largest = std::max(largest, std::fabs(buffer[2 * i]));
    }
    EXPECT_EQ(mismatches, 0);
    // The bound is seventeen values of magnitude 2^23 over 2^30, which is 17/128. The lower limit
    // that follows catches output that is far too quiet.
    EXPECT_LE(largest, 0.1328125f);
    EXPECT_GT(largest, 0.05f);
}

TEST(WhiteNoise, StaysWithinPlusMinusOneAndCentred)
{
    NoiseGenerator generator;
    ASSERT_TRUE(generator.Initialize(eWhiteNoise, eBothChannels));
    const std::vector<float> buffer = Generate(generator, 100000);
    double sum = 0.0;
    float low = 1.0f;
    float high = -1.0f;
    for (float v : buffer)
    {
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
    EXPECT_LT(low, -0.99f);
    EXPECT_GT(high, 0.99f);
    // Even if both channels shared one value per frame, the mean of 100000 independent uniform
    // draws would have a standard deviation near 0.0018, well inside this tolerance.
    EXPECT_NEAR(sum / static_cast<double>(buffer.size()), 0.0, 0.01);
}

// Every C library's rand() range maps onto full scale and no further: Windows' is 0..32767,
// glibc's 0..2147483647.
TEST(WhiteNoise, EveryRandomRangeStaysWithinFullScale)
{
    for (int randMax : {32767, 2147483647})
    {
        SCOPED_TRACE(randMax);
        EXPECT_EQ(RandomToSample(0, randMax), -1.0f);
        EXPECT_LE(RandomToSample(randMax, randMax), 1.0f);
        EXPECT_GT(RandomToSample(randMax, randMax), 0.9999f);
        // An odd maximum has no exact middle: 16383 of 32767 lands about 0.00003 below zero, hence
        // the tolerance.
        EXPECT_NEAR(RandomToSample(randMax / 2, randMax), 0.0f, 1e-4f);
    }
}

TEST(NoiseGenerator, GeneratorsSeededInTheSameSecondPlayTheSameNoise)
{
    for (ENoiseType type : {eWhiteNoise, ePinkNoise})
    {
        NoiseGenerator a;
        NoiseGenerator b;
        std::vector<float> first;
        std::vector<float> second;
        for (;;)
        {
            const std::time_t before = std::time(nullptr);
            a.Initialize(type, eLeftChannel);
            // Playing a to the end before b is initialised matters for any generator that draws
            // from the process-wide rand(), since b's seeding then restarts the sequence.
            first = Generate(a, 256);
            b.Initialize(type, eLeftChannel);
            second = Generate(b, 256);
            if (std::time(nullptr) == before)
                break;
            // Fresh objects are needed for a retry, because an already initialised generator would
            // keep its old seed.
            a = NoiseGenerator();
            b = NoiseGenerator();
        }
        EXPECT_EQ(first, second) << "type " << type;
    }
}

TEST(NoiseGenerator, SecondInitializeKeepsTheFirstChannel)
{
    NoiseGenerator generator;
    ASSERT_TRUE(generator.Initialize(eWhiteNoise, eLeftChannel));
    ASSERT_TRUE(generator.Initialize(eWhiteNoise, eBothChannels));
    const std::vector<float> buffer = Generate(generator, 64);
    // Odd positions are the right channel; they stay silent although the second call asked for
    // both channels and returned true.
    for (size_t i = 1; i < buffer.size(); i += 2)
        ASSERT_EQ(buffer[i], 0.0f);
}

TEST(NoiseGenerator, DurationIsTruncatedAndCountsDownWithoutLimit)
{
    struct Case
    {
        int milliseconds;
        double rate;
        int samples;
    };
    // One millisecond at 44100 Hz is 44.1 samples, held as 44.
    const Case cases[] = {{2500, 44100.0, 110250}, {5000, 44100.0, 220500}, {1, 44100.0, 44}, {0, 44100.0, 0}};
    for (ENoiseType type : {eWhiteNoise, ePinkNoise})
    {
        for (const Case& c : cases)
        {
            NoiseGenerator generator;
            generator.Initialize(type, eBothChannels);
            EXPECT_TRUE(generator.SetDuration(c.milliseconds, c.rate, 16384));
            EXPECT_EQ(generator.DurationLeftInSamples(), c.samples);
        }
        NoiseGenerator generator;
        generator.Initialize(type, eBothChannels);
        generator.SetDuration(1, 44100.0, 16384);
        // Taking 50 from 44 still succeeds and leaves -6, so callers must treat a negative count
        // as finished.
        EXPECT_TRUE(generator.DecrementDuration(50));
        EXPECT_EQ(generator.DurationLeftInSamples(), -6);
    }
}

TEST(NoiseGenerator, RefusesWithoutGeneratorBufferOrFrames)
{
    // Room for four stereo frames, filled with a marker so that a refused call that still writes
    // is noticed.
    float buffer[8] = {7, 7, 7, 7, 7, 7, 7, 7};

    NoiseGenerator uninitialised;
    EXPECT_FALSE(uninitialised.IsInitialized());
    EXPECT_FALSE(uninitialised.SetDuration(1000, 44100.0, 16384));
    EXPECT_EQ(uninitialised.DurationLeftInSamples(), 0);
    EXPECT_FALSE(uninitialised.DecrementDuration(1));
    EXPECT_FALSE(uninitialised.Generate(buffer, 4));

    // These values match no noise type, and the failed Initialize must leave the object refusing
    // calls just like one that was never initialised.
    for (int type : {0, 3, -1})
    {
        NoiseGenerator generator;
        EXPECT_FALSE(generator.Initialize(static_cast<ENoiseType>(type), eBothChannels));
        EXPECT_FALSE(generator.SetDuration(1000, 44100.0, 16384));
        EXPECT_EQ(generator.DurationLeftInSamples(), 0);
        EXPECT_FALSE(generator.Generate(buffer, 4));
    }

    NoiseGenerator white;
    white.Initialize(eWhiteNoise, eBothChannels);
    EXPECT_FALSE(white.Generate(nullptr, 4));
    EXPECT_FALSE(white.Generate(buffer, 0));

    for (float v : buffer)
        EXPECT_EQ(v, 7.0f);

    // The concrete generators are also called directly, without any initialisation, and must
    // refuse by themselves rather than rely on NoiseGenerator's check.
    CPinkNoiseGenerator pink;
    EXPECT_FALSE(pink.Generate(buffer, 4));
    CWhiteNoiseGenerator plainWhite;
    EXPECT_FALSE(plainWhite.Generate(buffer, 4));
    EXPECT_EQ(buffer[0], 7.0f);
}
