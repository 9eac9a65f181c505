// The knob setting search on synthetic rooms. Rooms are "measured" without noise through the
// driver's own chain (smoothing, dB, band mean, scaling); the filters are the test's own
// cookbook formula, and the brute force below scores settings its own way.
#include "MeasureAudio.h"
#include "SettingSuggester.h"
#include "MeasurementGrid.h"
#include "TamselEqKnobMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace
{
const int kSize = 16384;
const double kLineHz = SMeasurementGrid::kLineSpacingHz;
const float kSpacing = SMeasurementGrid::kLineSpacingHz;
const auto& kFrequencies = TamselEqKnobMaps::kMarkedFrequencies;

using Magnitude = std::function<double(double hz)>;

// |H(j f/centre)| of the cookbook's analog peaking prototype,
// H(s) = (s^2 + s A/Q + 1) / (s^2 + s/(A Q) + 1), A = 10^(dB/40).
double Peaking(double hz, double centreHz, double q, double gainDb)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const std::complex<double> s(0.0, hz / centreHz);
    return std::abs((s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0));
}

// A room resonance given by its bandwidth in octaves.
Magnitude Bell(double centreHz, double gainDb, double octaves)
{
    const double r = std::pow(2.0, octaves);
    const double q = std::sqrt(r) / (r - 1.0);
    return [=](double hz) { return Peaking(hz, centreHz, q, gainDb); };
}

Magnitude Knob(const SKnobSetting& s)
{
    return [s](double hz) { return Peaking(hz, s.frequencyHz, TamselEqKnobMaps().MapFromQKnob(s.qPosition),
                                      TamselEqKnobMaps().MapFromGainKnob(s.depthPosition)); };
}

// What the measurement shows for a noise-free room: `lines` lines of the room's magnitude (the
// transform's lower half; a full record has a null upper half) through the processing chain.
std::vector<float> Measured(const Magnitude& room, int lines = kSize)
{
    CRTAData frame;
    EXPECT_TRUE(frame.Initialize(lines));
    const int filled = lines == kSize ? kSize / 2 : lines;
    for (int i = 0; i < filled; ++i)
        frame.GetPoint(i)->SetPoint(static_cast<float>(room(i * kLineHz)), 0.0f,
                                    static_cast<float>(i) * 44100.0f / static_cast<float>(kSize));
    CMeasureAudio driver;
    CRTAData processed;
    driver.SmoothData(CMeasureAudio::SmoothThirdOctave, frame, processed);
    driver.ConvertToLog(processed);
    driver.NormalizeFFT(40.0f, 280.0f, processed);
    driver.ScaleFFT(-20.0f, -1.0f, 20.0f, 1.0f, processed);
    std::vector<float> values(static_cast<size_t>(lines));
    driver.GetFFT(processed, values.data());
    return values;
}

// Enough lines for every third-octave window of the band.
const int kShortLines = 160;

// The score: standard deviation in dB over 68 log-spaced points from 40 to 280 Hz, the curve
// interpolated linearly between lines.
double FlatnessDb(const std::vector<double>& curve)
{
    double sum = 0.0;
    double squares = 0.0;
    const int n = 68;
    for (int k = 0; k < n; ++k)
    {
        const double hz = 40.0 * std::pow(7.0, k / 67.0);
        const double x = hz / kLineHz;
        const int i = static_cast<int>(x);
        const double v = 20.0 * (curve[i] + (curve[i + 1] - curve[i]) * (x - i));
        sum += v;
        squares += v * v;
    }
    return std::sqrt(std::max(squares / n - (sum / n) * (sum / n), 0.0));
}

std::vector<double> Sum(const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<double> s(static_cast<size_t>(kShortLines));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<double>(a[i]) + (b.empty() ? 0.0 : static_cast<double>(b[i]));
    return s;
}

// Every setting's cut as the measurement shows it, measured once.
const std::vector<std::vector<float>>& MeasuredCuts()
{
    static const std::vector<std::vector<float>> cuts = [] {
        std::vector<std::vector<float>> all;
        for (int f : kFrequencies)
            for (int q = 1; q <= 6; ++q)
                for (int d = 1; d <= 6; ++d)
                    all.push_back(Measured(Knob({f, q, d}), kShortLines));
        return all;
    }();
    return cuts;
}

SKnobSetting SettingOf(size_t index)
{
    return {kFrequencies[index / 36], static_cast<int>(index / 6 % 6) + 1, static_cast<int>(index % 6) + 1};
}

size_t IndexOf(const SKnobSetting& s)
{
    size_t f = 0;
    while (kFrequencies[f] != s.frequencyHz)
        ++f;
    return f * 36 + static_cast<size_t>(s.qPosition - 1) * 6 + static_cast<size_t>(s.depthPosition - 1);
}

// Independent brute force: the measured room plus each measured cut.
struct BruteForce
{
    double nowDb = 0.0;
    double bestDb = 1e9;
    std::vector<double> scores;

    explicit BruteForce(const Magnitude& room)
    {
        const std::vector<float> measured = Measured(room, kShortLines);
        nowDb = FlatnessDb(Sum(measured, {}));
        for (const std::vector<float>& cut : MeasuredCuts())
        {
            scores.push_back(FlatnessDb(Sum(measured, cut)));
            bestDb = std::min(bestDb, scores.back());
        }
    }
};

std::string Describe(const SKnobSetting& s)
{
    return std::to_string(s.frequencyHz) + " Hz, Q " + std::to_string(s.qPosition) + ", depth " +
           std::to_string(s.depthPosition);
}

SSuggestion SuggestFor(const std::vector<float>& measured)
{
    return CSettingSuggester(measured.data(), static_cast<int>(measured.size()), kSpacing).Suggest();
}
} // namespace

TEST(SettingSuggester, FindsTheSettingWhoseCutIsTheExactInverseOfTheRoom)
{
    const SKnobSetting settings[] = {{80, 6, 4}, {42, 5, 3}, {200, 4, 6}, {120, 3, 5}, {280, 6, 2}};
    for (const SKnobSetting& setting : settings)
    {
        // A room whose measured curve is the mirror image of the cut as it measures.
        std::vector<float> room = Measured(Knob(setting));
        for (float& v : room)
            v = -v;
        const SSuggestion s = SuggestFor(room);
        EXPECT_EQ(Describe(s.setting), Describe(setting));
        EXPECT_LT(s.flatnessPredictedDb, 0.01f) << Describe(setting);
        EXPECT_GT(s.flatnessNowDb, 0.5f) << Describe(setting);
    }
}

// Settings can measure almost alike through the smoothing: within 0.05 dB the shallowest depth
// wins, then the widest Q (then the flattest). The rooms: the mirror image of a narrow deep cut,
// which a wider shallower one matches nearly as well, and a room halfway between two Qs.
TEST(SettingSuggester, NearTiesPreferTheShallowerDepthThenTheWiderQ)
{
    struct Case
    {
        const char* room;
        SKnobSetting a;
        SKnobSetting b;
    };
    const Case cases[] = {{"mirror of a narrow deep cut", {60, 2, 6}, {60, 2, 6}},
                          {"halfway between two Qs", {40, 4, 4}, {40, 5, 4}}};
    for (const Case& c : cases)
    {
        std::vector<float> measured = Measured(Knob(c.a));
        const std::vector<float> other = Measured(Knob(c.b));
        for (size_t i = 0; i < measured.size(); ++i)
            measured[i] = -0.5f * (measured[i] + other[i]);
        const SSuggestion s = SuggestFor(measured);

        // The rule applied to the independent scores of the same measured curve.
        const std::vector<float> shortCurve(measured.begin(), measured.begin() + kShortLines);
        std::vector<double> scores;
        double best = 1e9;
        for (const std::vector<float>& cut : MeasuredCuts())
        {
            scores.push_back(FlatnessDb(Sum(shortCurve, cut)));
            best = std::min(best, scores.back());
        }
        int ties = 0;
        SKnobSetting expected{};
        double expectedScore = 0.0;
        for (size_t i = 0; i < scores.size(); ++i)
        {
            if (scores[i] > best + 0.05)
                continue;
            ++ties;
            const SKnobSetting candidate = SettingOf(i);
            const bool sameDepth = candidate.depthPosition == expected.depthPosition;
            if (expected.frequencyHz == 0 || candidate.depthPosition < expected.depthPosition ||
                (sameDepth && candidate.qPosition > expected.qPosition) ||
                (sameDepth && candidate.qPosition == expected.qPosition && scores[i] < expectedScore))
            {
                expected = candidate;
                expectedScore = scores[i];
            }
        }
        ASSERT_GT(ties, 1) << c.room << ": must hold a near-tie";
        EXPECT_EQ(Describe(s.setting), Describe(expected)) << c.room;
        EXPECT_NEAR(s.flatnessPredictedDb, scores[IndexOf(s.setting)], 0.02) << c.room;
    }
}

TEST(SettingSuggester, NoCutWhereACutCannotHelpEnough)
{
    struct Case
    {
        const char* room;
        Magnitude magnitude;
    };
    const Case cases[] = {
        {"flat", [](double) { return 1.0; }},
        {"a narrow dip", Bell(100.0, -8.0, 0.5)},
        {"a wide dip", Bell(50.0, -6.0, 1.0)},
        {"a faint hump", Bell(120.0, 1.0, 1.0)},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> measured = Measured(c.magnitude);
        const SSuggestion s = SuggestFor(measured);
        EXPECT_FALSE(s.setting.IsCut()) << c.room << ": got " << Describe(s.setting);
        EXPECT_EQ(s.flatnessPredictedDb, s.flatnessNowDb) << c.room;
        EXPECT_NEAR(s.flatnessNowDb, BruteForce(c.magnitude).nowDb, 0.02) << c.room;
    }
}

// The suggestion is as good as the best of an independent search, its predicted flatness agrees
// with that search, and a re-measurement with the cut in place shows that flatness.
TEST(SettingSuggester, NarrowPeaksGetTheBestCut)
{
    struct Case
    {
        double hz;
        double gainDb;
        double octaves;
    };
    const Case cases[] = {{80.0, 8.0, 0.25}, {50.0, 10.0, 0.2}, {160.0, 6.0, 0.33}, {63.0, 10.0, 0.15}, {250.0, 8.0, 0.3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "+" << c.gainDb << " dB at " << c.hz << " Hz, " << c.octaves << " octave");
        const Magnitude room = Bell(c.hz, c.gainDb, c.octaves);
        const SSuggestion s = SuggestFor(Measured(room));
        const BruteForce brute(room);

        ASSERT_TRUE(s.setting.IsCut());
        EXPECT_LT(std::fabs(std::log2(s.setting.frequencyHz / c.hz)), 1.0 / 6.0) << Describe(s.setting);
        EXPECT_NEAR(s.flatnessNowDb, brute.nowDb, 0.02);
        const double scoreOfSuggested = brute.scores[IndexOf(s.setting)];
        EXPECT_LE(scoreOfSuggested, brute.bestDb + 0.1) << Describe(s.setting);
        EXPECT_NEAR(s.flatnessPredictedDb, scoreOfSuggested, 0.02) << Describe(s.setting);

        const Magnitude knob = Knob(s.setting);
        const std::vector<float> again = Measured([&](double hz) { return room(hz) * knob(hz); }, kShortLines);
        EXPECT_NEAR(FlatnessDb(Sum(again, {})), s.flatnessPredictedDb, 0.25) << Describe(s.setting);
    }
}

TEST(SettingSuggester, CurvesAgreeWithTheFlatness)
{
    const std::vector<float> measured = Measured(Bell(70.0, 8.0, 0.4));
    const CSettingSuggester suggester(measured.data(), kSize, kSpacing);
    const std::vector<float> lineHz = {15 * kSpacing, 30 * kSpacing, 60 * kSpacing, 104 * kSpacing};

    const SKnobSetting settings[] = {{0, 0, 0}, {70, 6, 4}, {77, 5, 3}};
    for (const SKnobSetting& setting : settings)
    {
        SCOPED_TRACE(Describe(setting));
        std::vector<float> grid;
        for (int k = 0; k < 68; ++k)
            grid.push_back(static_cast<float>(40.0 * std::pow(7.0, k / 67.0)));
        std::vector<float> predicted(grid.size());
        suggester.Curves(setting, grid.data(), static_cast<int>(grid.size()), nullptr, nullptr, predicted.data());
        double sum = 0.0;
        double squares = 0.0;
        for (float v : predicted)
        {
            sum += 20.0 * v;
            squares += 400.0 * v * v;
        }
        EXPECT_NEAR(sum / 68.0, 0.0, 1e-3) << "referred to its own mean";
        EXPECT_NEAR(std::sqrt(squares / 68.0), suggester.FlatnessDb(setting), 1e-3);

        // At the lines: the measured values themselves, and the filter's own response.
        std::vector<float> m(lineHz.size());
        std::vector<float> cut(lineHz.size());
        suggester.Curves(setting, lineHz.data(), static_cast<int>(lineHz.size()), m.data(), cut.data(), nullptr);
        for (size_t i = 0; i < lineHz.size(); ++i)
        {
            const int line = static_cast<int>(std::lround(lineHz[i] / kLineHz));
            EXPECT_NEAR(m[i], measured[static_cast<size_t>(line)], 2e-3) << lineHz[i] << " Hz";
            const double expected = setting.IsCut() ? std::log10(Knob(setting)(lineHz[i])) : 0.0;
            EXPECT_NEAR(cut[i], expected, 1e-4) << lineHz[i] << " Hz";
        }
    }
}
