// What a noise measurement sees of a knob cut, against a truth worked out in the time domain:
// white noise through the cookbook's digital peaking biquad, cut into one block of the transform's
// length with no taper. For unit noise the expected power of line k is the sum over every input
// sample m of |sum over the block of h[n - m] e^(-2 pi i k n / N)|^2, divided by N for the ratio
// to no filter. Nothing of the library's frequency-domain integration is used.
#include "ExpectedCutPower.h"
#include "MeasureAudio.h"
#include "MeasurementGrid.h"
#include "PowerCurve.h"
#include "TamselEqKnobMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
const int kN = static_cast<int>(SMeasurementGrid::kTransformSize);
const double kRate = SMeasurementGrid::kSamplingRateHz;
const auto& kMarks = TamselEqKnobMaps::kMarkedFrequencies;

// Impulse response of the cookbook's digital peaking filter, long enough to have died away.
std::vector<double> ImpulseResponse(double centreHz, double q, double gainDb)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * centreHz / kRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    const double b0 = (1.0 + alpha * a) / a0;
    const double b1 = (-2.0 * std::cos(w0)) / a0;
    const double b2 = (1.0 - alpha * a) / a0;
    const double a1 = (-2.0 * std::cos(w0)) / a0;
    const double a2 = (1.0 - alpha / a) / a0;
    std::vector<double> h;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    double loudest = 0.0;   // over the last stretch of 4096 samples, several periods at 40 Hz
    for (int n = 0; n < 4000000; ++n)
    {
        const double x = n == 0 ? 1.0 : 0.0;
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = x; y2 = y1; y1 = y;
        h.push_back(y);
        if (n > 0)
            loudest = std::max(loudest, std::fabs(y));
        if (n % 4096 == 4095)
        {
            if (loudest < 1e-9)
                break;
            loudest = 0.0;
        }
    }
    return h;
}

// Expected power of line k relative to unfiltered noise, as the square root (an amplitude ratio).
double TruthRatio(const std::vector<double>& h, int k)
{
    const long length = static_cast<long>(h.size());
    const std::complex<double> step = std::polar(1.0, -2.0 * M_PI * k / kN);
    // prefix[p] = sum_{q < p} h[q] W^q
    std::vector<std::complex<double>> prefix(static_cast<size_t>(length) + 1);
    std::complex<double> w = 1.0;
    for (long p = 0; p < length; ++p)
    {
        prefix[static_cast<size_t>(p) + 1] = prefix[static_cast<size_t>(p)] + h[static_cast<size_t>(p)] * w;
        w *= step;
        if ((p & 1023) == 1023)
            w /= std::abs(w);
    }
    double power = 0.0;
    for (long m = -(length - 1); m <= kN - 1; ++m)
    {
        const long first = std::max(0L, -m);
        const long last = std::min(static_cast<long>(kN) - 1 - m, length - 1);
        if (last < first)
            continue;
        power += std::norm(prefix[static_cast<size_t>(last) + 1] - prefix[static_cast<size_t>(first)]);
    }
    return std::sqrt(power / kN);
}

struct Case
{
    int centreHz;
    int q;
    int depth;
};

// Narrow cuts on and between lines low down, where a line's kernel matters most, and broad ones.
const Case kCases[] = {
    {40, 1, 6}, {42, 1, 1}, {44, 1, 6}, {46, 2, 4}, {56, 3, 6}, {63, 1, 3}, {70, 2, 6},
    {80, 6, 6}, {120, 4, 2}, {280, 6, 6}, {280, 1, 6},
};

int RowOf(const Case& c)
{
    int f = 0;
    while (kMarks[f] != c.centreHz)
        ++f;
    return (f * 6 + c.q - 1) * 6 + c.depth - 1;
}
} // namespace

TEST(ExpectedCutPowerTest, MatchesWhiteNoiseThroughTheDigitalFilter)
{
    const TamselEqKnobMaps maps;
    for (const Case& c : kCases)
    {
        const std::vector<double> h = ImpulseResponse(c.centreHz, maps.MapFromQKnob(c.q), maps.MapFromGainKnob(c.depth));
        const double* row = CExpectedCutPower::TableRow(RowOf(c));
        ASSERT_NE(row, nullptr);
        const std::vector<double> any =
            CExpectedCutPower::AmplitudeRatios(c.centreHz, c.q, c.depth, CExpectedCutPower::kTableLines);
        double worstDb = 0.0;
        double deepestDb = 0.0;
        // Every line near the centre, every fourth one further out.
        const int centreLine = static_cast<int>(c.centreHz / SMeasurementGrid::kLineSpacingHz);
        for (int k = 1; k < CExpectedCutPower::kTableLines; ++k)
        {
            if (std::abs(k - centreLine) > 24 && k % 4 != 0)
                continue;
            const double truthDb = 20.0 * std::log10(TruthRatio(h, k));
            worstDb = std::max(worstDb, std::fabs(20.0 * std::log10(row[k]) - truthDb));
            deepestDb = std::min(deepestDb, truthDb);
            EXPECT_EQ(row[k], any[static_cast<size_t>(k)]) << c.centreHz << " Hz line " << k;
        }
        EXPECT_LT(worstDb, 0.01) << c.centreHz << " Hz, Q position " << c.q << ", depth position " << c.depth;
        // The filter's own depth is 1.5 to 16.5 dB; the narrow ones must show shallower.
        EXPECT_LT(deepestDb, -0.1) << c.centreHz << " Hz";
    }
}

TEST(ExpectedCutPowerTest, ANarrowCutShowsShallowerThanTheFilterAndDependsOnWhereItFalls)
{
    // Q 60, -16.5 dB: 40 Hz lies 0.86 of a line above line 14, 42 Hz 0.6 above line 15.
    const std::vector<double> at40 = CExpectedCutPower::AmplitudeRatios(40, 1, 6, 20);
    const std::vector<double> at42 = CExpectedCutPower::AmplitudeRatios(42, 1, 6, 20);
    const double deepest40 = 20.0 * std::log10(std::min(at40[14], at40[15]));
    const double deepest42 = 20.0 * std::log10(std::min(at42[15], at42[16]));
    EXPECT_GT(deepest40, -10.0);
    EXPECT_GT(deepest42, -10.0);
    EXPECT_GT(std::fabs(deepest40 - deepest42), 0.05);
    // No cut, or positions off the knob: nothing changes.
    for (double r : CExpectedCutPower::AmplitudeRatios(0.0, 1, 6, 20))
        EXPECT_EQ(r, 1.0);
    for (double r : CExpectedCutPower::AmplitudeRatios(80.0, 7, 6, 20))
        EXPECT_EQ(r, 1.0);
    EXPECT_EQ(CExpectedCutPower::TableRow(-1), nullptr);
    EXPECT_EQ(CExpectedCutPower::TableRow(CExpectedCutPower::kRows), nullptr);
}

// The chain that turns power into a curve is the driver's own, line for line.
TEST(PowerCurveTest, FollowsTheDriversProcessing)
{
    std::mt19937 random(7);
    std::exponential_distribution<double> ripple(1.0);
    const int lines = SMeasurementGrid::kPowerLines;
    std::vector<double> amplitude(static_cast<size_t>(lines));
    CRTAData frame;
    ASSERT_TRUE(frame.Initialize(kN));
    for (int i = 0; i < kN; ++i)
    {
        const double hz = i * static_cast<double>(SMeasurementGrid::kLineSpacingHz);
        const double power = (1.0 + 4.0 * std::exp(-std::pow(std::log2(hz / 90.0) * 4.0, 2.0))) * ripple(random);
        const float a = i < kN / 2 ? static_cast<float>(std::sqrt(power)) : 0.0f;
        if (i < lines)
            amplitude[static_cast<size_t>(i)] = static_cast<double>(a);
        frame.GetPoint(i)->SetPoint(a, 0.0f, static_cast<float>(i) * SMeasurementGrid::kLineSpacingHz);
    }
    CMeasureAudio driver;
    CRTAData processed;
    driver.SmoothData(CMeasureAudio::SmoothThirdOctave, frame, processed);
    driver.ConvertToLog(processed);
    driver.NormalizeFFT(SMeasurementGrid::kReferenceLowHz, SMeasurementGrid::kReferenceHighHz, processed);
    driver.ScaleFFT(-20.0f, -1.0f, 20.0f, 1.0f, processed);
    std::vector<float> expected(static_cast<size_t>(kN));
    driver.GetFFT(processed, expected.data());

    std::vector<double> curve(static_cast<size_t>(lines));
    CPowerCurve::Curve(amplitude.data(), curve.data());
    // Every graph point up to 500 Hz is known from the power lines.
    ASSERT_GT(CPowerCurve::LastLine() * SMeasurementGrid::kLineSpacingHz, 500.0f);
    for (int i = 1; i <= CPowerCurve::LastLine(); ++i)
        EXPECT_NEAR(curve[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 2e-6) << "line " << i;
}
