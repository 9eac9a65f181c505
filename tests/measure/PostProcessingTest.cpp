/*
 * Checks the steps that turn a raw transform into a display spectrum: smoothing, conversion to dB,
 * removal of the band mean and scaling. The first tests feed hand-made frames to single steps, so
 * the expected values can be worked out on paper. A later one runs ProcessData on noise and
 * repeats the same steps by hand to compare. The last covers refused input and the plain copy made
 * by GetFFT.
 */
#include "MeasureAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
const int kSize = 16384;

// A frame shaped like a transform of kSize samples at 44100 Hz: the lower half carries
// lines with the given amplitudes, the upper half stays null.
void TransformShaped(CRTAData& frame, float (*amplitude)(int))
{
    // A failed ASSERT here leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(frame.Initialize(kSize));
    for (int i = 0; i < kSize / 2; ++i)
        frame.GetPoint(i)->SetPoint(amplitude(i), 0.0f, static_cast<float>(i) * 44100.0f / static_cast<float>(kSize));
}

float Square(int i)
{
    return static_cast<float>(i * i);
}

// The fixed seed gives the same block on every run. Unsigned arithmetic wraps, and the shift keeps
// 24 bits, which a float holds exactly, so values run from -0.5 to just below 0.5.
std::vector<float> NoiseBlock(int count)
{
    std::vector<float> block(count);
    uint32_t state = 12345u;
    for (float& v : block)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return block;
}
} // namespace

TEST(SmoothData, AveragesTheWindowCountingTheLineTwice)
{
    CMeasureAudio driver;
    CRTAData source;
    CRTAData target;
    TransformShaped(source, Square);

    struct Case
    {
        CMeasureAudio::Smooth width;
        int line;
        float expected;
    };
    // Line 20 is 53.83 Hz. Third octave: lines 18-22 with 20 twice; sixth: 19-21;
    // two thirds: 16-25. Line 1 (2.69 Hz) has no neighbour inside its window.
    const Case cases[] = {
        {CMeasureAudio::SmoothThirdOctave, 20, (324.0f + 361.0f + 800.0f + 441.0f + 484.0f) / 6.0f},
        {CMeasureAudio::SmoothSixthOctave, 20, (361.0f + 800.0f + 441.0f) / 4.0f},
        {CMeasureAudio::SmoothTwoThirdsOctave, 20, (1630.0f + 3055.0f) / 11.0f},
        {CMeasureAudio::SmoothThirdOctave, 1, 1.0f},
        // Outside the table both factors are 0: a line averages lines 1 to itself, and the
        // upward run stops at the line itself, which is not below a high edge of 0.
        {static_cast<CMeasureAudio::Smooth>(7), 4, (1.0f + 4.0f + 9.0f + 16.0f) / 4.0f},
    };
    // The target is reused across widths, so each call must replace the values of the previous
    // one.
    for (const Case& c : cases)
    {
        driver.SmoothData(c.width, source, target);
        EXPECT_FLOAT_EQ(target.GetPoint(c.line)->Amplitude(), c.expected) << "width " << c.width << " line " << c.line;
        EXPECT_EQ(target.GetPoint(c.line)->Frequency(), source.GetPoint(c.line)->Frequency());
    }
    EXPECT_TRUE(target.GetPoint(0)->IsNull());
}

TEST(SmoothData, WindowsReachingTheNullHalfAverageItsZeros)
{
    CMeasureAudio driver;
    CRTAData source;
    CRTAData target;
    TransformShaped(source, [](int) { return 1.0f; });
    driver.SmoothData(CMeasureAudio::SmoothThirdOctave, source, target);

    EXPECT_EQ(target.Size(), kSize);
    EXPECT_EQ(target.GetPoint(100)->Amplitude(), 1.0f);
    EXPECT_EQ(target.GetPoint(7000)->Amplitude(), 1.0f) << "18.8 kHz: window still inside the lower half";
    // The upper edge is about 24.2 kHz, above the last filled line, and null lines at 0 Hz also
    // lie below it, so the run goes on to the end. That gives 870 + 192 ones against 8192 zeros,
    // about 0.11.
    EXPECT_LT(target.GetPoint(8000)->Amplitude(), 0.5f) << "21.5 kHz: the upward run counts thousands of null zeros";
    EXPECT_EQ(target.GetPoint(8192)->Amplitude(), 0.0f);
    EXPECT_TRUE(target.GetPoint(8192)->IsNull());
}

TEST(PostProcessing, LogNormaliseAndScaleSteps)
{
    CMeasureAudio driver;
    CRTAData frame;
    TransformShaped(frame, [](int i) { return i == 2 ? 0.0f : 10.0f; });
    driver.ConvertToLog(frame);
    EXPECT_EQ(frame.GetPoint(0)->Amplitude(), 0.0f);
    EXPECT_EQ(frame.GetPoint(1)->Amplitude(), 20.0f);
    EXPECT_EQ(frame.GetPoint(2)->Amplitude(), -std::numeric_limits<float>::infinity());

    // Lines 15 (40.37 Hz) to 105 (282.62 Hz) make the band: 91 lines, mean of i = 60.
    TransformShaped(frame, [](int i) { return static_cast<float>(i); });
    EXPECT_EQ(driver.NormalizeFFT(40.0f, 280.0f, frame), 60.0f);
    EXPECT_EQ(frame.GetPoint(0)->Amplitude(), -60.0f);
    EXPECT_EQ(frame.GetPoint(105)->Amplitude(), 45.0f);
    EXPECT_EQ(frame.GetPoint(kSize - 1)->Amplitude(), -60.0f) << "null lines are shifted too";

    // Mapping -20..20 dB to -1..1 is a factor of 0.05, and values beyond the range are not
    // clamped: -60 becomes -3.
    driver.ScaleFFT(-20.0f, -1.0f, 20.0f, 1.0f, frame);
    EXPECT_EQ(frame.GetPoint(105)->Amplitude(), 45.0f * 0.05f);
    EXPECT_EQ(frame.GetPoint(kSize - 1)->Amplitude(), -60.0f * 0.05f);
}

TEST(PostProcessing, ProcessDataRefersLinesToTheBandMean)
{
    const std::vector<float> block = NoiseBlock(kSize);
    CMeasureAudio driver;
    ASSERT_EQ(driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, 1), 0);
    ASSERT_EQ(driver.ProcessData(), 1);

    // The filler 99 would show up in the checks below if GetFFT left a line unwritten.
    std::vector<float> spectrum(kSize, 99.0f);
    ASSERT_TRUE(driver.GetFFT(driver.ProcessedFrame(), spectrum.data()));

    // Subtracting the mean and then scaling by a pure factor leaves the band centred on 0.
    double bandSum = 0.0;
    for (int i = 15; i <= 105; ++i)
        bandSum += spectrum[i];
    EXPECT_NEAR(bandSum / 91.0, 0.0, 1e-6);
    for (int i = 1; i < kSize / 2; ++i)
        ASSERT_TRUE(std::isfinite(spectrum[i])) << "line " << i;
    // Null lines smooth to 0, whose logarithm is minus infinity, and neither the finite mean nor
    // the scale changes that.
    for (int i = kSize / 2; i < kSize; ++i)
        ASSERT_EQ(spectrum[i], -std::numeric_limits<float>::infinity()) << "line " << i;

    // Line 0 carries minus the band mean of the dB spectrum, scaled.
    CRTAData check;
    // The raw frame must still be intact after ProcessData for this repeat to match. The 0.3 limit
    // further down is 6 dB at 0.05 per dB.
    driver.SmoothData(CMeasureAudio::SmoothThirdOctave, driver.RawFrame(), check);
    driver.ConvertToLog(check);
    const float mean = driver.NormalizeFFT(40.0f, 280.0f, check);
    EXPECT_EQ(spectrum[0], -mean * 0.05f);
    EXPECT_EQ(spectrum[50], check.GetPoint(50)->Amplitude() * 0.05f);

    // White noise: a third-octave smoothed band stays within a few dB of its mean.
    for (int i = 15; i <= 105; ++i)
        EXPECT_LT(std::fabs(spectrum[i]), 0.3f) << "line " << i;
}

TEST(PostProcessing, LoadCaptureAndGetFFTRefuseBadInput)
{
    CMeasureAudio driver;
    std::vector<float> block(64, 0.5f);
    // ProcessData reports success as 1 and LoadCapture as 0, so the two results must not be read
    // alike.
    EXPECT_EQ(driver.ProcessData(), 0) << "nothing captured yet";
    EXPECT_EQ(driver.LoadCapture(nullptr, CMeasureAudio::Rate44100, static_cast<CMeasureAudio::FFTSize>(64), 1), 5);
    EXPECT_EQ(driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, static_cast<CMeasureAudio::FFTSize>(64), 0), 5);
    EXPECT_EQ(driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, static_cast<CMeasureAudio::FFTSize>(0), 1), 5);

    CRTAData empty;
    float value = 3.0f;
    // A refused call must leave the caller's buffer alone, which the preset 3 shows.
    EXPECT_FALSE(driver.GetFFT(empty, &value));
    EXPECT_EQ(value, 3.0f);
    CRTAData frame;
    ASSERT_TRUE(frame.Initialize(4));
    EXPECT_FALSE(driver.GetFFT(frame, nullptr));
    // Only the last point is set, so the copy has to cover the whole frame, including its
    // untouched zeros.
    frame.GetPoint(3)->Amplitude() = 2.5f;
    std::vector<float> values(4, 9.0f);
    EXPECT_TRUE(driver.GetFFT(frame, values.data()));
    EXPECT_EQ(values, (std::vector<float>{0.0f, 0.0f, 0.0f, 2.5f}));
}
