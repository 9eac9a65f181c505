// The fast transform against the plain one-line-at-a-time loop: every output bit must agree.
#include "DiscreteFT.h"
#include "DiscreteFTKernels.h"
#include "PlainDFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <xmmintrin.h>
#define TEST_HAVE_MXCSR 1
#else
#define TEST_HAVE_MXCSR 0
#endif

namespace
{
uint32_t Bits(float v)
{
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The first line whose bits differ, described; empty when all agree.
template <typename Get>
std::string FirstDifference(const char* what, const std::vector<float>& expected, Get actual)
{
    for (std::size_t k = 0; k < expected.size(); ++k)
    {
        const float got = actual(static_cast<int>(k));
        if (Bits(got) != Bits(expected[k]))
        {
            std::ostringstream out;
            out << what << " of line " << k << ": expected " << std::setprecision(9) << expected[k] << " (0x"
                << std::hex << Bits(expected[k]) << std::dec << "), got " << got << " (0x" << std::hex << Bits(got)
                << ")";
            return out.str();
        }
    }
    return {};
}

// Empty when the transform holds exactly the plain loop's results for the block.
std::string CompareWithPlain(const CDiscreteFT& dft, const std::vector<float>& block, int rate)
{
    const plain::Spectrum expected = plain::Transform(block.data(), static_cast<int>(block.size()), rate);
    if (dft.NumberPoints() != static_cast<int>(expected.amplitude.size()))
        return "wrong number of lines";
    std::string diff = FirstDifference("real", expected.real, [&](int k) { return dft.Real(k); });
    if (diff.empty())
        diff = FirstDifference("imaginary", expected.imaginary, [&](int k) { return dft.Imaginary(k); });
    if (diff.empty())
        diff = FirstDifference("amplitude", expected.amplitude, [&](int k) { return dft.Amplitude(k); });
    if (diff.empty())
        diff = FirstDifference("phase", expected.phase, [&](int k) { return dft.Phase(k); });
    if (diff.empty())
        diff = FirstDifference("frequency", expected.frequency, [&](int k) { return dft.Frequency(k); });
    return diff;
}

enum class Kind
{
    Noise,
    Zeros,
    Constant,
    SineOnLine,
    Impulse,
    Denormal,
    Large,
    WideRange
};

const char* Name(Kind kind)
{
    switch (kind)
    {
    case Kind::Noise: return "noise";
    case Kind::Zeros: return "zeros";
    case Kind::Constant: return "constant";
    case Kind::SineOnLine: return "sine on a line";
    case Kind::Impulse: return "impulse";
    case Kind::Denormal: return "denormal";
    case Kind::Large: return "large";
    case Kind::WideRange: return "wide range";
    }
    return "?";
}

std::vector<float> Block(Kind kind, int n, uint32_t seed = 12345u)
{
    std::vector<float> block(static_cast<std::size_t>(n), 0.0f);
    uint32_t state = seed;
    auto uniform = [&state] {   // [-0.5, 0.5)
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    };
    for (int j = 0; j < n; ++j)
    {
        float& v = block[static_cast<std::size_t>(j)];
        switch (kind)
        {
        case Kind::Noise: v = uniform(); break;
        case Kind::Zeros: break;
        case Kind::Constant: v = 0.25f; break;
        case Kind::SineOnLine:
            v = static_cast<float>(0.5 * std::cos(6.283185307179586 * 37.0 * j / n));
            break;
        case Kind::Impulse: v = j == 1 ? 1.0f : 0.0f; break;
        case Kind::Denormal: v = uniform() * 1e-38f; break;            // below FLT_MIN
        case Kind::Large: v = uniform() * 1e36f; break;                 // sums overflow to inf and NaN
        case Kind::WideRange: v = uniform() * std::pow(10.0f, static_cast<float>(j % 61 - 30)); break;
        }
    }
    return block;
}

struct Case
{
    Kind kind;
    int n;
};
} // namespace

// The estimate behind every kernel against the library's own reduction, on every 61st float
// from 0 down to the most negative angle a 16384-sample block forms (every binade is covered).
TEST(FastTransform, TableEntryAgreesWithTheLibraryOverTheWholeAngleRange)
{
    FASTMATH math;
    const float lowest = -(8192.0f + 64.0f) * FASTMATH::TWOPI();
    const uint32_t top = Bits(lowest) & 0x7FFFFFFFu;
    long checked = 0;
    long mismatches = 0;
    std::ostringstream first;
    for (uint32_t u = 0; u <= top; u += 61)
    {
        const uint32_t bits = u | 0x80000000u;
        float angle = 0.0f;
        std::memcpy(&angle, &bits, sizeof angle);
        ++checked;
        const int expected = FASTMATH::TableIndex(angle);
        const int got = dft::TableEntry(angle);
        if (got != expected && mismatches++ == 0)
            first << std::setprecision(9) << "angle " << angle << ": entry " << got << " instead of " << expected;
    }
    EXPECT_EQ(mismatches, 0) << first.str();
    EXPECT_GT(checked, 19000000);
}

// The measurement's own block: 8192 lines of noise.
TEST(FastTransform, MeasurementBlockMatchesThePlainLoopBitForBit)
{
    const std::vector<float> block = Block(Kind::Noise, 16384, 2024u);
    CDiscreteFT dft;
    ASSERT_TRUE(dft.Initialize(16384, 44100));
    ASSERT_TRUE(dft.Transform(block.data()));
    EXPECT_EQ(CompareWithPlain(dft, block, 44100), "") << "kernel " << dft::IsaName(dft::BestIsa());
}

// Signals that reach the edges of float arithmetic, on lengths that are odd, small, not powers
// of two, or leave a partial block of lines; 4096 and 3001 are split over threads.
TEST(FastTransform, BlocksOfEveryKindAndLengthMatchBitForBit)
{
    std::vector<Case> cases;
    for (Kind kind : {Kind::Noise, Kind::Zeros, Kind::Constant, Kind::SineOnLine, Kind::Impulse, Kind::Denormal,
                      Kind::Large, Kind::WideRange})
        for (int n : {4096, 3001, 1000, 130})
            cases.push_back({kind, n});
    for (int n : {1, 2, 3, 7, 63, 129})
        cases.push_back({Kind::Noise, n});

    for (const Case& c : cases)
    {
        const std::vector<float> block = Block(c.kind, c.n);
        CDiscreteFT dft;
        ASSERT_TRUE(dft.Initialize(c.n, 48000));
        ASSERT_TRUE(dft.Transform(block.data()));
        EXPECT_EQ(CompareWithPlain(dft, block, 48000), "") << Name(c.kind) << ", n = " << c.n;
    }
}

// Each kernel on its own, including those the dispatcher would not pick here, over ranges that
// start off a block boundary and end in a partial block.
TEST(FastTransform, EveryKernelGivesThePlainSums)
{
    struct Range
    {
        int n, first, count;
    };
    const Range ranges[] = {{4096, 0, 2048}, {3001, 0, 1500}, {1000, 0, 500}, {1031, 5, 70},
                            {1031, 64, 1},   {1031, 512, 3},  {2, 0, 1},      {2, 0, 2}};
    const std::vector<float> big = Block(Kind::Noise, 4096, 99u);

    int tested = 0;
    for (dft::Isa isa : {dft::Isa::Portable, dft::Isa::Sse2, dft::Isa::Avx2, dft::Isa::Avx512Vbmi})
    {
        if (!dft::IsaAvailable(isa))
            continue;
        ++tested;
        for (const Range& r : ranges)
        {
            const std::vector<float> angle = plain::Angles(r.n);
            std::vector<float> re(static_cast<std::size_t>(r.count), -1.0f);
            std::vector<float> im(static_cast<std::size_t>(r.count), -1.0f);
            std::vector<float> plainRe(re.size());
            std::vector<float> plainIm(im.size());
            dft::SumLines(isa, big.data(), angle.data(), r.n, r.first, r.count, re.data(), im.data());
            plain::Sums(big.data(), r.n, r.first, r.count, plainRe.data(), plainIm.data());
            EXPECT_EQ(FirstDifference("re", plainRe, [&](int k) { return re[static_cast<std::size_t>(k)]; }), "")
                << dft::IsaName(isa) << " n=" << r.n << " first=" << r.first << " count=" << r.count;
            EXPECT_EQ(FirstDifference("im", plainIm, [&](int k) { return im[static_cast<std::size_t>(k)]; }), "")
                << dft::IsaName(isa) << " n=" << r.n << " first=" << r.first << " count=" << r.count;
        }
    }
    EXPECT_GE(tested, 2) << "the portable kernel and at least one vector kernel";
    EXPECT_TRUE(dft::IsaAvailable(dft::BestIsa()));
}

// Two measurements' transforms at once, each splitting its own lines over threads, and a
// second Initialize that shrinks the block: nothing is shared or left over.
TEST(FastTransform, ConcurrentAndRepeatedTransformsStayExact)
{
    const std::vector<float> a = Block(Kind::Noise, 4096, 1u);
    const std::vector<float> b = Block(Kind::SineOnLine, 4096, 2u);
    CDiscreteFT first;
    CDiscreteFT second;
    ASSERT_TRUE(first.Initialize(4096, 44100));
    ASSERT_TRUE(second.Initialize(4096, 44100));
    bool okA = false;
    bool okB = false;
    std::thread other([&] { okA = first.Transform(a.data()); });
    okB = second.Transform(b.data());
    other.join();
    ASSERT_TRUE(okA && okB);
    EXPECT_EQ(CompareWithPlain(first, a, 44100), "");
    EXPECT_EQ(CompareWithPlain(second, b, 44100), "");

    const std::vector<float> small = Block(Kind::Noise, 130, 3u);
    ASSERT_TRUE(first.Initialize(130, 8000));
    ASSERT_TRUE(first.Transform(small.data()));
    EXPECT_EQ(CompareWithPlain(first, small, 8000), "");
    EXPECT_EQ(first.Amplitude(65), 0.0f) << "lines from N/2 on do not exist";
}

#if TEST_HAVE_MXCSR
// The measurement thread may run with denormals flushed or another rounding mode; the threads
// the transform starts must compute under the same settings as the caller.
TEST(FastTransform, FloatingPointModesOfTheCallerAreKept)
{
    struct Mode
    {
        const char* name;
        unsigned bits;
    };
    const Mode modes[] = {{"flush to zero, denormals are zero", 0x8040u},
                          {"round down", 0x2000u},
                          {"round toward zero", 0x6000u}};
    const std::vector<float> denormal = Block(Kind::Denormal, 4096, 7u);
    const std::vector<float> noise = Block(Kind::WideRange, 4096, 8u);
    const unsigned saved = _mm_getcsr();
    for (const Mode& mode : modes)
    {
        _mm_setcsr((saved & ~0xE040u) | mode.bits);
        CDiscreteFT dft;
        // The plain reference must run under the same mode: compare before restoring it, assert after.
        const bool initialized = dft.Initialize(4096, 44100);
        const bool denormalDone = initialized && dft.Transform(denormal.data());
        const std::string diffDenormal = denormalDone ? CompareWithPlain(dft, denormal, 44100) : "";
        const bool noiseDone = initialized && dft.Transform(noise.data());
        const std::string diffNoise = noiseDone ? CompareWithPlain(dft, noise, 44100) : "";
        _mm_setcsr(saved);
        ASSERT_TRUE(initialized) << mode.name;
        EXPECT_TRUE(denormalDone) << mode.name;
        EXPECT_TRUE(noiseDone) << mode.name;
        EXPECT_EQ(diffDenormal, "") << mode.name;
        EXPECT_EQ(diffNoise, "") << mode.name;
    }
}
#endif
