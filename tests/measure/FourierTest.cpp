/*
 * Checks the numeric path from a block of samples to a spectrum, from the bottom up: the
 * degree-table maths first, then the bare transform, then CFourier writing its lines into a
 * CRTAData frame. Expected values are worked out by hand from block length, sample rate and signal
 * peak, so a change of scaling shows up as a failure. Refused input must return false and leave
 * the caller's data untouched. The MeasurementTransform tests read one frame computed once for the
 * whole suite, so they must not modify it.
 */
#include "ConfigFile.h"
#include "DiscreteFT.h"
#include "FASTMATH.h"
#include "Fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(FASTMATH, ConvertsAndReducesInSinglePrecision)
{
    FASTMATH math;
    EXPECT_EQ(FASTMATH::PI(), 3.1415927f);
    EXPECT_EQ(FASTMATH::TWOPI(), 2.0f * FASTMATH::PI());
    EXPECT_EQ(FASTMATH::R2D(FASTMATH::PI()), 180);
    // -0.5 rad is -28.65 degrees; rounding to nearest would give -29.
    EXPECT_EQ(FASTMATH::R2D(-0.5f), -28) << "truncated toward zero";
    // Converting NaN to an integer is undefined in C++, so R2D has to give a definite result for
    // it.
    EXPECT_EQ(FASTMATH::R2D(std::nanf("")), 0);
    EXPECT_EQ(FASTMATH::D2R(180), FASTMATH::PI());
    // One turn is added: -0.5 + 6.2831855 = 5.7831855.
    EXPECT_FLOAT_EQ(FASTMATH::Reduce(-0.5f), 5.7831855f);
    EXPECT_FLOAT_EQ(FASTMATH::Reduce(7.0f), 7.0f - FASTMATH::TWOPI());
    EXPECT_EQ(FASTMATH::Reduce(0.0f), 0.0f);
}

TEST(FASTMATH, TablesHoldWholeDegrees)
{
    FASTMATH math;
    EXPECT_TRUE(FASTMATH::s_TablesBuilt);
    EXPECT_EQ(FASTMATH::s_sine[0], 0.0f);
    EXPECT_EQ(FASTMATH::s_cosine[0], 1.0f);
    EXPECT_EQ(FASTMATH::s_sine[90], 1.0f);
    // Exact equality holds only if the table takes the same route: the angle in float, the sine in
    // double, the result rounded to float.
    EXPECT_EQ(FASTMATH::s_sine[30], static_cast<float>(std::sin(static_cast<double>(FASTMATH::D2R(30)))));
    EXPECT_EQ(FASTMATH::s_cosine[359], static_cast<float>(std::cos(static_cast<double>(FASTMATH::D2R(359)))));

    // Lookups truncate the angle to whole degrees.
    EXPECT_EQ(FASTMATH::Sine(0.017f), FASTMATH::s_sine[0]);
    // 0.0175 rad is 1.003 degrees, just past the step, while 0.017 rad is 0.974 and still counts
    // as 0.
    EXPECT_EQ(FASTMATH::Sine(0.0175f), FASTMATH::s_sine[1]);
    // -0.5 rad folds to 5.7831855 rad, which is 331.35 degrees.
    EXPECT_EQ(FASTMATH::Cosine(-0.5f), FASTMATH::s_cosine[331]);
}

TEST(FASTMATH, AngleJustBelowZeroFoldsToDegreeZero)
{
    FASTMATH math;
    // Floats near 6.28 lie about 5e-7 apart, so adding a turn to -1e-9 rounds to exactly TWOPI.
    // That makes degree 360, one past the last whole degree of a turn, and the lookup must wrap it
    // to 0.
    const float angle = -1e-9f;
    ASSERT_EQ(FASTMATH::Reduce(angle), FASTMATH::TWOPI()) << "this angle must reach the 360-degree edge";
    ASSERT_EQ(FASTMATH::R2D(FASTMATH::Reduce(angle)), 360);
    EXPECT_EQ(FASTMATH::Sine(angle), FASTMATH::s_sine[0]);
    EXPECT_EQ(FASTMATH::Cosine(angle), FASTMATH::s_cosine[0]);
}

TEST(DiscreteFT, SilenceAndConstantBlocks)
{
    const int n = 1024;
    CDiscreteFT dft;
    ASSERT_TRUE(dft.Initialize(n, 44100));
    EXPECT_EQ(dft.NumberPoints(), n / 2);

    std::vector<float> zeros(n, 0.0f);
    ASSERT_TRUE(dft.Transform(zeros.data()));
    for (int k = 0; k < n / 2; ++k)
    {
        ASSERT_EQ(dft.Amplitude(k), 0.0f);
        ASSERT_EQ(dft.Phase(k), 0.0f);
    }

    std::vector<float> constant(n, 0.25f);
    ASSERT_TRUE(dft.Transform(constant.data()));
    // The samples sum to 0.25 * 1024 = 256, and amplitudes are twice the sum, hence 512.
    EXPECT_FLOAT_EQ(dft.Amplitude(0), 2.0f * 0.25f * n);
    EXPECT_LT(dft.Amplitude(7), 0.02f * dft.Amplitude(0));

    // The first index past the valid lines, one far past them, and a negative one: each reads as
    // zero, and the caller's point keeps its values.
    for (int line : {n / 2, n, -1})
    {
        EXPECT_EQ(dft.Amplitude(line), 0.0f);
        EXPECT_EQ(dft.Phase(line), 0.0f);
        EXPECT_EQ(dft.Frequency(line), 0.0f);
        CFFTPoint point(1.0f, 1.0f, 1.0f);
        EXPECT_FALSE(dft.GetDataAsFFTPoint(line, point));
        EXPECT_EQ(point.Amplitude(), 1.0f);
    }
    EXPECT_FALSE(dft.Transform(nullptr));
}

TEST(DiscreteFT, RefusesEmptyLengthsAndTransformsNothingThen)
{
    CDiscreteFT dft;
    float sample = 1.0f;
    // A single float is enough only because the call must refuse before reading a block.
    EXPECT_FALSE(dft.Transform(&sample));
    EXPECT_FALSE(dft.Initialize(0, 44100));
    EXPECT_FALSE(dft.Initialize(-4, 44100));
    EXPECT_FALSE(dft.Transform(&sample));
    EXPECT_EQ(dft.NumberPoints(), 0);
    EXPECT_FALSE(dft.DumpRawData(false));
    EXPECT_TRUE(dft.DumpRawData(true));
}

// One full-size transform, shared by the checks that need the measurement's own length.
class MeasurementTransform : public testing::Test
{
protected:
    static constexpr int kSize = 16384;
    // The cosine makes exactly 100 cycles in the block, so it falls on one line, at 269.17 Hz.
    static constexpr int kLine = 100;
    static constexpr float kPeak = 0.5f;

    static void SetUpTestSuite()
    {
        s_frame = new CRTAData;
        ASSERT_TRUE(s_frame->Initialize(kSize));
        std::vector<float> block(kSize);
        for (int j = 0; j < kSize; ++j)
            block[j] = kPeak * static_cast<float>(std::cos(6.283185307179586 * kLine * j / kSize));
        // The transformer is gone when this function returns; the tests depend only on what it
        // wrote to the frame.
        CFourier fourier;
        ASSERT_TRUE(fourier.Initialize(kSize, 44100));
        ASSERT_TRUE(fourier.DoTransform(block.data(), *s_frame));
    }
    static void TearDownTestSuite()
    {
        delete s_frame;
        s_frame = nullptr;
    }

    static CRTAData* s_frame;
};
CRTAData* MeasurementTransform::s_frame = nullptr;

TEST_F(MeasurementTransform, LineFrequenciesAreRateOverSize)
{
    struct Case
    {
        int line;
        float hz;
    };
    const Case cases[] = {{0, 0.0f}, {1, 2.6916504f}, {15, 40.374756f}, {104, 279.93164f}, {105, 282.62329f},
                          {8191, 8191.0f * 44100.0f / 16384.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(s_frame->GetPoint(c.line)->Frequency(), c.hz) << "line " << c.line;
}

TEST_F(MeasurementTransform, ASineOnALineGivesPeakTimesSize)
{
    // A cosine sums to half its peak times the size, and the doubling brings that to 0.5 * 16384 =
    // 8192.
    EXPECT_NEAR(s_frame->GetPoint(kLine)->Amplitude(), kPeak * kSize, 0.01f * kPeak * kSize);
    EXPECT_LT(s_frame->GetPoint(kLine + 50)->Amplitude(), 0.01f * kPeak * kSize);
    EXPECT_TRUE(s_frame->GetPoint(kSize / 2 - 1)->Frequency() > 0.0f);
    EXPECT_TRUE(s_frame->GetPoint(kSize / 2)->IsNull()) << "the upper half is not produced";
    EXPECT_TRUE(s_frame->GetPoint(kSize - 1)->IsNull());
}

TEST(Fourier, RefusesBadInputAndWritesNothing)
{
    const int n = 64;
    std::vector<float> block(n, 0.5f);
    CRTAData frame;
    ASSERT_TRUE(frame.Initialize(n));

    CFourier fourier;
    EXPECT_FALSE(fourier.IsInitialized());
    EXPECT_FALSE(fourier.DoTransform(block.data(), frame));
    EXPECT_FALSE(fourier.Initialize(0, 44100));
    EXPECT_FALSE(fourier.DoTransform(block.data(), frame));

    ASSERT_TRUE(fourier.Initialize(n, 44100));
    EXPECT_TRUE(fourier.IsInitialized());
    EXPECT_FALSE(fourier.DoTransform(nullptr, frame));
    CRTAData empty;
    EXPECT_FALSE(fourier.DoTransform(block.data(), empty));
    CRTAData tooSmall;
    // 64 samples give 32 lines, so 31 points are one too few.
    ASSERT_TRUE(tooSmall.Initialize(n / 2 - 1));
    EXPECT_FALSE(fourier.DoTransform(block.data(), tooSmall)) << "lines would pile onto the last point";
    EXPECT_TRUE(tooSmall.GetPoint(n / 2 - 2)->IsNull());
    // Still null after all the refusals above, so none of them wrote a partial result.
    EXPECT_TRUE(frame.GetPoint(0)->IsNull());

    ASSERT_TRUE(fourier.DoTransform(block.data(), frame));
    EXPECT_FLOAT_EQ(frame.GetPoint(0)->Amplitude(), 2.0f * 0.5f * n);

    CRTAData exact;
    ASSERT_TRUE(exact.Initialize(n / 2));
    EXPECT_TRUE(fourier.DoTransform(block.data(), exact));
}

TEST(ConfigFile, NeverSuppliesAConfiguration)
{
    CConfigFile config;
    EXPECT_FALSE(config.ReadFile());
    EXPECT_EQ(config.SampleRate(), 0);
    EXPECT_EQ(config.FftSize(), 0);
    EXPECT_FALSE(config.DumpFftResults());
}
