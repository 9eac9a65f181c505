/*
 * Checks three parts of an equaliser fit: the tables linking knob positions to Q and depth, the
 * finder that reads frequency, Q and gain off a spectrum's peak, and the curve a knob setting
 * produces. The spectra are synthetic, so expected results follow by arithmetic. The finder needs
 * its band limits through Initialize before FindPeak, and its getters then describe the last peak
 * found. The curve calculator takes knob positions, so its reference formula first turns them into
 * Q and dB through the same tables.
 */
#include "DetermineEQ.h"
#include "EqCurveCalculator.h"
#include "TamselEqKnobMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>
#include "MeasurementGrid.h"

TEST(TamselEqKnobMaps, PositionTables)
{
    struct Case
    {
        int position;
        float q, depth;
    };
    // Positions run from 1 to 6; 0, 7 and -1 are just outside and must give 0 for both values.
    const Case cases[] = {{1, 60.0f, -1.5f},   {2, 40.0f, -4.5f},   {3, 25.0f, -7.5f}, {4, 17.5f, -10.5f},
                          {5, 12.5f, -13.5f},  {6, 7.5f, -16.5f},   {0, 0.0f, 0.0f},   {7, 0.0f, 0.0f},
                          {-1, 0.0f, 0.0f}};
    TamselEqKnobMaps maps;
    for (const Case& c : cases)
    {
        EXPECT_EQ(maps.MapFromQKnob(c.position), c.q) << "position " << c.position;
        EXPECT_EQ(maps.MapFromGainKnob(c.position), c.depth) << "position " << c.position;
    }
}

TEST(TamselEqKnobMaps, ValuesMapBackToPositions)
{
    struct Case
    {
        float value;
        int position;
    };
    // The table values are the boundaries: only the ends map back to their own position.
    const Case qCases[] = {{100.0f, 1}, {60.0f, 1}, {40.0f, 1}, {39.9f, 2}, {25.0f, 2}, {24.9f, 3},
                           {17.5f, 3},  {12.5f, 4}, {7.5f, 5},  {7.4f, 6},  {0.0f, 6}};
    // Each table depth already belongs to the next deeper position: -1.5 is the entry of position
    // 1 but maps to 2, while -1.4 stays at 1. Depths beyond the last entry stay at 6.
    const Case gainCases[] = {{0.0f, 1},   {-1.4f, 1},  {-1.5f, 2},   {-4.5f, 3},   {-7.5f, 4},
                              {-10.5f, 5}, {-13.5f, 6}, {-13.4f, 5},  {-16.5f, 6},  {-40.0f, 6}};
    TamselEqKnobMaps maps;
    for (const Case& c : qCases)
    {
        EXPECT_TRUE(maps.MapToKnobs(120, c.value, 0.0f));
        EXPECT_EQ(maps.KnobSettingQ(), c.position) << "Q " << c.value;
    }
    for (const Case& c : gainCases)
    {
        maps.MapToKnobs(120, 10.0f, c.value);
        EXPECT_EQ(maps.KnobSettingGain(), c.position) << "gain " << c.value;
    }
    // Every call above passed 120, so one check at the end shows that the frequency comes through
    // unchanged.
    EXPECT_EQ(maps.KnobSettingFreq(), 120);
}

namespace
{
// Levels in dB over lines 2.69 Hz apart, flat at 0 with a triangular bump.
void BumpFrame(CRTAData& frame, int peakLine, float peakDb, float slopeDbPerLine)
{
    // ASSERT_TRUE returns from the enclosing function, which must therefore return void. A failure
    // here ends the helper, not the test that called it.
    ASSERT_TRUE(frame.Initialize(200));
    for (int i = 0; i < 200; ++i)
    {
        const float level = std::max(0.0f, peakDb - slopeDbPerLine * static_cast<float>(std::abs(i - peakLine)));
        frame.GetPoint(i)->SetPoint(level, 0.0f, static_cast<float>(i) * SMeasurementGrid::kLineSpacingHz);
    }
}
} // namespace

TEST(DetermineEQ, InitializeSetsNeutralResults)
{
    DetermineEQ finder;
    EXPECT_FALSE(finder.Initialized());
    CRTAData frame;
    BumpFrame(frame, 23, 10.0f, 2.0f);
    // The frame holds a clear peak, so the refusal can only come from the missing Initialize.
    EXPECT_FALSE(finder.FindPeak(frame));

    EXPECT_TRUE(finder.Initialize(40, 280));
    EXPECT_TRUE(finder.Initialized());
    EXPECT_EQ(finder.GetQ(), 1.0f);
    EXPECT_EQ(finder.GetPeakFreq(), 1);
    EXPECT_EQ(finder.GetGain(), 0.0f);
    EXPECT_EQ(finder.GetScaledFreq(), 0.0f) << "a peak below the band is limited to 0";
}

TEST(DetermineEQ, FindPeakMeasuresTheBump)
{
    DetermineEQ finder;
    finder.Initialize(40, 280);
    CRTAData frame;
    // Peak of 10 dB at line 23 (61.91 Hz), falling 2 dB per line: line 21 is the first more
    // than 3 dB below it.
    BumpFrame(frame, 23, 10.0f, 2.0f);
    ASSERT_TRUE(finder.FindPeak(frame));

    const float p = frame.GetPoint(23)->Frequency();
    const float f = frame.GetPoint(21)->Frequency();
    EXPECT_EQ(finder.GetPeakFreq(), 61);
    // The bandwidth is taken as twice the distance from the peak down to the lower edge. In line
    // units that is 23 / (2 * 2), a Q of 5.75.
    EXPECT_EQ(finder.GetQ(), p / ((p - f) * 2.0f));
    // Lines 15 (40.37 Hz) to 105 (282.62 Hz) are scanned: 91 lines summing to 10 + 2*(8+6+4+2).
    EXPECT_FLOAT_EQ(finder.GetGain(), 50.0f / 91.0f - 10.0f);

    // The position within the band is logarithmic and starts from the whole-hertz 61, not 61.91,
    // which gives about 0.217.
    const double expectedScale = (std::log10(61.0) - std::log10(40.0)) / (std::log10(280.0) - std::log10(40.0));
    EXPECT_NEAR(finder.GetScaledFreq(), expectedScale, 1e-6);
}

TEST(DetermineEQ, FindPeakEdgeCases)
{
    DetermineEQ finder;
    finder.Initialize(40, 280);
    CRTAData frame;

    // Two equal maxima: the lower frequency wins.
    BumpFrame(frame, 30, 6.0f, 10.0f);
    frame.GetPoint(60)->Amplitude() = 6.0f;
    ASSERT_TRUE(finder.FindPeak(frame));
    EXPECT_EQ(finder.GetPeakFreq(), static_cast<int>(frame.GetPoint(30)->Frequency()));

    // A level that never drops 3 dB below the peak: the lower edge is 1 Hz.
    BumpFrame(frame, 40, 2.0f, 0.01f);
    ASSERT_TRUE(finder.FindPeak(frame));
    const float p = frame.GetPoint(40)->Frequency();
    EXPECT_EQ(finder.GetQ(), p / ((p - 1.0f) * 2.0f));

    // A frame that ends inside the band: every scan stops at its last point.
    CRTAData shortFrame;
    ASSERT_TRUE(shortFrame.Initialize(30));
    for (int i = 0; i < 30; ++i)
        shortFrame.GetPoint(i)->SetPoint(static_cast<float>(i), 0.0f, static_cast<float>(i) * 2.0f);
    ASSERT_TRUE(finder.FindPeak(shortFrame));
    EXPECT_EQ(finder.GetPeakFreq(), 58);
    EXPECT_FLOAT_EQ(finder.GetScaledFreq(), static_cast<float>((std::log10(58.0) - std::log10(40.0)) /
                                                                (std::log10(280.0) - std::log10(40.0))));

    CRTAData empty;
    EXPECT_FALSE(finder.FindPeak(empty));
}

TEST(DetermineEQ, ScaledFrequencyIsLimitedToTheBand)
{
    DetermineEQ finder;
    finder.Initialize(40, 280);
    CRTAData frame;
    ASSERT_TRUE(frame.Initialize(3));
    frame.GetPoint(0)->SetPoint(0.0f, 0.0f, 10.0f);
    // 300 Hz is the first point past the 280 Hz limit and is still scanned, so it can win. Its
    // unlimited scale would be about 1.035.
    frame.GetPoint(1)->SetPoint(5.0f, 0.0f, 300.0f);
    frame.GetPoint(2)->SetPoint(0.0f, 0.0f, 400.0f);
    ASSERT_TRUE(finder.FindPeak(frame));
    EXPECT_EQ(finder.GetPeakFreq(), 300);
    EXPECT_EQ(finder.GetScaledFreq(), 1.0f);
}

namespace
{
struct Curve
{
    // The length must match the Size16384 passed below, since the calculator gets only a pointer.
    // The 99 makes an entry that was never written stand out.
    std::vector<float> values = std::vector<float>(16384, 99.0f);
    float binWidth = 0.0f;
};

Curve GetCurve(int centreHz, int q, int depth)
{
    Curve curve;
    EqCurveCalculator calculator;
    // EXPECT_TRUE is used because ASSERT_TRUE can't be used in a function that returns a value.
    EXPECT_TRUE(calculator.GetCurve(CMeasureAudio::Rate8000, CMeasureAudio::Size16384, curve.values.data(),
                                    centreHz, q, depth, curve.binWidth));
    return curve;
}
} // namespace

TEST(EqCurveCalculator, DipMatchesTheKnobs)
{
    const Curve curve = GetCurve(100, 1, 6);
    EXPECT_EQ(curve.binWidth, 0.48828125f);
    EXPECT_EQ(curve.values[0], 0.0f);
    // Values are log10 of the amplitude ratio, or dB / 20. Depth 6 would reach -16.5 / 20 = -0.825
    // at exactly 100 Hz; this entry lies slightly above.
    EXPECT_NEAR(curve.values[205], -0.81f, 0.005f) << "100.098 Hz";
    EXPECT_NEAR(curve.values[211], -0.09f, 0.01f) << "3 Hz above";
    EXPECT_NEAR(curve.values[225], -0.01f, 0.005f) << "10 Hz above";
    EXPECT_NEAR(curve.values[16383], 0.0f, 1e-6f);

    // 125 Hz falls on entry 256 exactly: the curve reaches the depth, -1.5 dB / 20.
    const Curve shallow = GetCurve(125, 1, 1);
    EXPECT_NEAR(shallow.values[256], -0.075f, 1e-4f);
    // Starting from 0 means a curve that never dips fails the comparison below.
    float lowest = 0.0f;
    for (float v : shallow.values)
        lowest = std::min(lowest, v);
    EXPECT_EQ(lowest, shallow.values[256]);

    const Curve wide = GetCurve(100, 6, 6);
    EXPECT_LT(wide.values[225], curve.values[225] - 0.1f) << "Q 7.5 is much wider than Q 60";
    EXPECT_EQ(GetCurve(100, 3, 0).values[205], 0.0f) << "depth 0 is flat";
}

TEST(EqCurveCalculator, FollowsTheAnalogPeakingPrototype)
{
    for (int depth : {1, 3, 6})
    {
        for (int q : {1, 4, 6})
        {
            const Curve curve = GetCurve(63, q, depth);
            const double a = std::pow(10.0, TamselEqKnobMaps().MapFromGainKnob(depth) / 40.0);
            const double qValue = TamselEqKnobMaps().MapFromQKnob(q);
            // The centre, 63 / 0.48828125, falls at about entry 129. The others cover both flanks
            // and the far ends.
            for (int i : {1, 50, 120, 129, 140, 300, 4000})
            {
                const std::complex<double> s(0.0, i * 0.48828125 / 63.0);
                // At the centre s * s + 1 vanishes and h reduces to a * a, which is the full
                // depth: 10 to the power of gain / 20.
                const std::complex<double> h = (s * s + s * a / qValue + 1.0) / (s * s + s / (qValue * a) + 1.0);
                // Single precision loses digits near the centre, where 1 nearly cancels.
                EXPECT_NEAR(curve.values[i], std::log10(std::abs(h)), 3e-4) << "q " << q << " depth " << depth << " entry " << i;
            }
        }
    }
}

TEST(EqCurveCalculator, RefusesNullAndEmptyOutput)
{
    EqCurveCalculator calculator;
    // The 7 here and the 5 below are markers: a refused call must leave both outputs as they were.
    float binWidth = 7.0f;
    EXPECT_FALSE(calculator.GetCurve(CMeasureAudio::Rate8000, CMeasureAudio::Size16384, nullptr, 100, 1, 1, binWidth));
    EXPECT_EQ(binWidth, 7.0f);
    float one = 5.0f;
    EXPECT_FALSE(calculator.GetCurve(CMeasureAudio::Rate8000, static_cast<CMeasureAudio::FFTSize>(0), &one, 100, 1, 1, binWidth));
    EXPECT_EQ(one, 5.0f) << "an empty curve has no entry 0 to write";
    EXPECT_EQ(binWidth, 7.0f);
    // The smallest size that works: its single entry is 0 Hz, where the curve is flat, and the bin
    // width is the whole rate, 8000 / 1.
    EXPECT_TRUE(calculator.GetCurve(CMeasureAudio::Rate8000, static_cast<CMeasureAudio::FFTSize>(1), &one, 100, 1, 1, binWidth));
    EXPECT_EQ(one, 0.0f);
    EXPECT_EQ(binWidth, 8000.0f);
}
