// Measurements through the real PortAudio and the loopback rig: noise goes out through the
// rig's two "speakers", each through its own adjustable bell filter, and comes back as the
// sum of both on the "microphone".
#include "MeasureAudio.h"
#include "SettingCheck.h"
#include "SettingSuggester.h"
#include "SuggestionMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "SkipOrFail.h"
#include "MeasurementGrid.h"
#include "TamselEqKnobMaps.h"

namespace
{
const int kSize = 16384;
const double kLineHz = 44100.0 / kSize;
const int kBandFirst = 15;   // 40.37 Hz
const int kBandLast = 105;   // 282.62 Hz

// Tolerances from 34 flat and 24 bell measurements through the rig. One block of white noise
// ripples by itself: single lines of a flat room strayed up to 0.36 (7.2 dB) from the band
// mean, mostly near 40 Hz where the third-octave window holds only a few lines (a later run
// reached 0.50 at 43 Hz, so single lines only guard against gross faults); octave
// means stayed within 0.085 (1.7 dB). A +10 dB, 1-octave bell showed as a line peak of
// 0.27-0.54 (left, 63 Hz) and 0.21-0.38 (right, 125 Hz) at 51-73 Hz and 110-151 Hz; the
// half-octave running mean peaked at 0.21-0.40 and 0.15-0.31 within 1/6 octave of the bell.
// (The filter's own response, referred to the band mean, peaks at 0.37 and 0.28.)
const float kFlatLine = 0.75f;          // 15 dB: a gross fault, not the noise's own ripple
const float kFlatOctave = 0.15f;        // 3 dB
const float kBellPeakLow = 0.15f;       // 3 dB
const float kBellPeakHigh = 0.65f;      // 13 dB
const double kBellPeakOctaves = 0.5;
const float kBellMeanLow = 0.10f;       // 2 dB
const float kBellMeanHigh = 0.50f;      // 10 dB
const double kBellMeanOctaves = 1.0 / 3.0;

const char* RigDir()
{
    return std::getenv("QUARVEL_RIG_DIR");
}

bool SetBell(const char* side, double gainDb, double hz, double octaves)
{
    const std::string command = std::string("\"") + QUARVEL_SOURCE_DIR + "/scripts/rig.sh\" bell \"" + RigDir() + "\" " +
                                side + " " + std::to_string(gainDb) + " " + std::to_string(hz) + " " +
                                std::to_string(octaves);
    return std::system(command.c_str()) == 0;
}

bool SetCut(const char* side, double gainDb, double hz, double q)
{
    const std::string command = std::string("\"") + QUARVEL_SOURCE_DIR + "/scripts/rig.sh\" cut \"" + RigDir() + "\" " +
                                side + " " + std::to_string(gainDb) + " " + std::to_string(hz) + " " +
                                std::to_string(q);
    return std::system(command.c_str()) == 0;
}

double LineHz(int line)
{
    return line * kLineHz;
}

// Magnitude of the rig's room at `hz`: the bell plugin's own biquad, its coefficients computed in
// single precision as the plugin does (centre and bandwidth are the plugin's controls).
double RigBell(double hz, float gainDb, float centreHz, float octaves)
{
    const float rate = 44100.0f;
    const float w = 2.0f * static_cast<float>(M_PI) * centreHz / rate;
    const float cw = std::cos(w);
    const float sw = std::sin(w);
    const float j = std::pow(10.0f, gainDb * 0.025f);
    const float g = sw * std::sinh(0.34657359f * octaves * w / sw);
    const float a0r = 1.0f / (1.0f + g / j);
    const float b0 = (1.0f + g * j) * a0r;
    const float b1 = (-2.0f * cw) * a0r;
    const float b2 = (1.0f - g * j) * a0r;
    const float a1 = -b1;
    const float a2 = (g / j - 1.0f) * a0r;
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
    return std::abs((static_cast<double>(b0) + static_cast<double>(b1) * z + static_cast<double>(b2) * z * z) /
                    (1.0 - static_cast<double>(a1) * z - static_cast<double>(a2) * z * z));
}

// What a noise-free measurement of a room with this magnitude shows: the magnitudes as the lower
// half of a transform, through the measurement's smoothing, dB, band mean and scaling.
template <typename Magnitude>
std::vector<float> NoiseFreeCurve(Magnitude magnitude)
{
    CRTAData frame;
    frame.Initialize(kSize);
    for (int i = 0; i < kSize / 2; ++i)
        frame.GetPoint(i)->SetPoint(static_cast<float>(magnitude(LineHz(i))), 0.0f,
                                    static_cast<float>(i) * 44100.0f / static_cast<float>(kSize));
    CMeasureAudio chain;
    CRTAData processed;
    chain.SmoothData(CMeasureAudio::SmoothThirdOctave, frame, processed);
    chain.ConvertToLog(processed);
    chain.NormalizeFFT(40.0f, 280.0f, processed);
    chain.ScaleFFT(-20.0f, -1.0f, 20.0f, 1.0f, processed);
    std::vector<float> curve(kSize);
    chain.GetFFT(processed, curve.data());
    return curve;
}

// Standard deviation in dB over 68 log-spaced points from 40 to 280 Hz, linear between lines.
double FlatnessDb(const std::vector<float>& curve)
{
    double sum = 0.0;
    double squares = 0.0;
    for (int k = 0; k < 68; ++k)
    {
        const double x = 40.0 * std::pow(7.0, k / 67.0) / kLineHz;
        const int i = static_cast<int>(x);
        const double v = 20.0 * (curve[i] + (curve[i + 1] - curve[i]) * (x - i));
        sum += v;
        squares += v * v;
    }
    return std::sqrt(std::max(squares / 68.0 - (sum / 68.0) * (sum / 68.0), 0.0));
}

// Over- and underruns the rig's sound server has logged so far. On a loaded machine the server
// now and then misses a cycle; a client that misses one hands on a stale or torn buffer.
int RigXruns()
{
    std::FILE* log = std::fopen((std::string(RigDir()) + "/jackd.log").c_str(), "r");
    if (log == nullptr)
        return 0;
    int count = 0;
    char line[512];
    while (std::fgets(line, sizeof line, log) != nullptr)
        count += std::strstr(line, "XRun") != nullptr ? 1 : 0;
    std::fclose(log);
    return count;
}

int RunsFromEnvironment(int fallback)
{
    const char* text = std::getenv("QUARVEL_ACCURACY_RUNS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

struct Spread
{
    std::vector<double> values;
    double Median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::string Describe() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        char text[96];
        std::snprintf(text, sizeof text, "min %.2f, median %.2f, max %.2f dB", v.front(), v[v.size() / 2], v.back());
        return text;
    }
};

struct Peak
{
    double hz = 0.0;
    float value = -1e30f;
};

// The highest line of the band, or with `octaves` > 0 the highest running mean over that
// many octaves, which tames the ripple of a single block.
Peak BandPeak(const std::vector<float>& spectrum, double octaves = 0.0)
{
    Peak peak;
    const double half = std::pow(2.0, octaves / 2.0);
    for (int i = kBandFirst; i <= kBandLast; ++i)
    {
        // A running mean only counts where its whole window lies in the band: cut off at the
        // band's edge it averages a few lines and rides on the noise's own ripple.
        if (octaves > 0.0 && (LineHz(i) / half < LineHz(kBandFirst) || LineHz(i) * half > LineHz(kBandLast)))
            continue;
        double sum = 0.0;
        int n = 0;
        for (int j = kBandFirst; j <= kBandLast; ++j)
        {
            if (LineHz(j) >= LineHz(i) / half && LineHz(j) <= LineHz(i) * half)
            {
                sum += spectrum[j];
                ++n;
            }
        }
        const float value = static_cast<float>(sum / n);
        if (value > peak.value)
            peak = {LineHz(i), value};
    }
    return peak;
}

// Rooms a suggestion must hold for: a narrow peak, a broad bell and a low narrow mode.
struct Room
{
    const char* name;
    double gainDb;
    double hz;
    double octaves;
};
const Room kSuggestionRooms[] = {{"narrow peak", 8, 80, 0.25}, {"broad bell", 10, 125, 1}, {"low narrow mode", 10, 44, 0.1}};

double OctavesBetween(double a, double b)
{
    return std::fabs(std::log2(a / b));
}

class LoopbackAudioTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (RigDir() == nullptr)
            QUARVEL_SKIP_OR_FAIL("needs the loopback rig (scripts/run-tests.sh starts it)");
        ASSERT_TRUE(SetBell("left", 0, 63, 1));
        ASSERT_TRUE(SetBell("right", 0, 125, 1));
        ASSERT_TRUE(SetCut("left", 0, 80, 1));
    }

    void TearDown() override
    {
        if (RigDir() != nullptr)
        {
            SetBell("left", 0, 63, 1);
            SetBell("right", 0, 125, 1);
            SetCut("left", 0, 80, 1);
        }
    }

    int Measure(ENoiseChannel channel, std::vector<float>& spectrum, int blocks = 1, SMeasuredPower* power = nullptr)
    {
        spectrum.assign(kSize, 42.0f);
        int r1 = 0, r2 = 0, r3 = 0;
        float r4 = 0.0f;
        CMeasureAudio driver;
        testing::internal::CaptureStdout();   // the driver's pass lines
        const int code = driver.MeasureNoise(eWhiteNoise, channel, CMeasureAudio::Rate44100, 5000,
                                             CMeasureAudio::Size16384, spectrum.data(), false, r1, r2, r3, r4, false,
                                             blocks);
        testing::internal::GetCapturedStdout();
        lastBlocks = driver.KeptBlocks();
        if (power != nullptr)
            *power = driver.MeasuredPower();
        return code;
    }

    int lastBlocks = 0;
};
} // namespace

TEST_F(LoopbackAudioTest, FlatRoomMeasuresFlat)
{
    std::vector<float> spectrum;
    ASSERT_EQ(Measure(eLeftChannel, spectrum), 0);

    double sum = 0.0;
    for (int i = kBandFirst; i <= kBandLast; ++i)
    {
        sum += spectrum[i];
        EXPECT_LT(std::fabs(spectrum[i]), kFlatLine) << LineHz(i) << " Hz";
    }
    EXPECT_NEAR(sum / (kBandLast - kBandFirst + 1), 0.0, 1e-5);

    const double edges[] = {40.0, 80.0, 160.0, 285.0};
    for (int octave = 0; octave < 3; ++octave)
    {
        double octaveSum = 0.0;
        int n = 0;
        for (int i = kBandFirst; i <= kBandLast; ++i)
        {
            if (LineHz(i) >= edges[octave] && LineHz(i) < edges[octave + 1])
            {
                octaveSum += spectrum[i];
                ++n;
            }
        }
        EXPECT_LT(std::fabs(octaveSum / n), kFlatOctave) << "octave from " << edges[octave] << " Hz";
    }
}

TEST_F(LoopbackAudioTest, EachSpeakerShowsItsOwnRoom)
{
    ASSERT_TRUE(SetBell("left", 10, 63, 1));
    ASSERT_TRUE(SetBell("right", 10, 125, 1));

    struct Case
    {
        ENoiseChannel channel;
        double bellHz;
    };
    for (const Case& c : {Case{eLeftChannel, 63.0}, Case{eRightChannel, 125.0}})
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << ", bell at " << c.bellHz << " Hz");
        std::vector<float> spectrum;
        // Averaged: a single block's own ripple near 40 Hz reached 0.50, above the left bell's
        // weakest line peak (0.27), so one block now and then put the peak at 43 Hz.
        ASSERT_EQ(Measure(c.channel, spectrum, CMeasureAudio::kEveryBlock), 0);

        const Peak line = BandPeak(spectrum);
        EXPECT_LT(OctavesBetween(line.hz, c.bellHz), kBellPeakOctaves) << "line peak at " << line.hz << " Hz";
        EXPECT_GT(line.value, kBellPeakLow);
        EXPECT_LT(line.value, kBellPeakHigh);

        const Peak smoothed = BandPeak(spectrum, 0.5);
        EXPECT_LT(OctavesBetween(smoothed.hz, c.bellHz), kBellMeanOctaves) << "smoothed peak at " << smoothed.hz << " Hz";
        EXPECT_GT(smoothed.value, kBellMeanLow);
        EXPECT_LT(smoothed.value, kBellMeanHigh);
    }
}

// The averaged measurement against the truth: the rig's bell computed from the plugin's own
// formula and put through the same chain. The runs' spread is printed; QUARVEL_ACCURACY_RUNS sets
// how many (three here, to keep the suite short).
//
// Ten blocks of white noise still leave a random error. The same chain fed 600 times with the
// driver's own noise through the bell, without any sound server (so without its hiccups), gave
// 0.23-0.82 dB RMS (median 0.41, 99th percentile 0.64) and a worst line of 0.61-3.27 dB (99th
// percentile 2.44): about one run in thirty strays past 0.6 dB RMS or 2.5 dB on a line by chance
// alone. So the typical run, the median, must meet those bounds, and every run bounds that no run
// of ten blocks exceeded (one block alone is off by about 1.4 dB RMS and up to 7 dB on a line).
TEST_F(LoopbackAudioTest, AveragedMeasurementFollowsTheRoom)
{
    const double typicalRmsDb = 0.6;
    const double typicalWorstDb = 2.5;
    const double anyRmsDb = 0.9;
    const double anyWorstDb = 3.5;
    const float gainDb = 10.0f;
    const float centreHz = 63.0f;
    const float octaves = 1.0f;
    ASSERT_TRUE(SetBell("left", gainDb, centreHz, octaves));
    const std::vector<float> truth = NoiseFreeCurve([&](double hz) { return RigBell(hz, gainDb, centreHz, octaves); });

    const int runs = RunsFromEnvironment(3);
    Spread rms;
    Spread worst;
    for (int run = 0; run < runs; ++run)
    {
        std::vector<float> spectrum;
        const int xrunsBefore = RigXruns();
        ASSERT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock), 0);
        const int xruns = RigXruns() - xrunsBefore;
        double squares = 0.0;
        double largest = 0.0;
        int n = 0;
        double worstHz = 0.0;
        for (int i = kBandFirst; LineHz(i) <= 280.0; ++i)
        {
            const double error = 20.0 * std::fabs(static_cast<double>(spectrum[i]) - truth[i]);
            squares += error * error;
            ++n;
            if (error > largest)
            {
                largest = error;
                worstHz = LineHz(i);
            }
        }
        rms.values.push_back(std::sqrt(squares / n));
        worst.values.push_back(largest);
        std::printf("run %d: %d blocks, %.2f dB RMS, worst line %.2f dB at %.1f Hz, %d xrun lines\n", run + 1,
                    lastBlocks, rms.values.back(), largest, worstHz, xruns);
        EXPECT_GE(lastBlocks, 8) << "run " << run + 1;
        EXPECT_LE(rms.values.back(), anyRmsDb) << "run " << run + 1;
        EXPECT_LE(largest, anyWorstDb) << "run " << run + 1 << ", at " << worstHz << " Hz";
    }
    std::printf("%d runs: RMS %s; worst line %s\n", runs, rms.Describe().c_str(), worst.Describe().c_str());
    EXPECT_LE(rms.Median(), typicalRmsDb);
    EXPECT_LE(worst.Median(), typicalWorstDb);
}

// A narrow room resonance gets a cut at its frequency, and with that cut in the rig's room (the
// knob filter modelled as a biquad) a new measurement is as flat as the suggestion predicted.
TEST_F(LoopbackAudioTest, SuggestedCutFlattensANarrowPeak)
{
    const TamselEqKnobMaps knobs;
    const double peakHz = 80.0;
    ASSERT_TRUE(SetBell("left", 8, peakHz, 0.25));

    std::vector<float> before;
    ASSERT_EQ(Measure(eLeftChannel, before, CMeasureAudio::kEveryBlock), 0);
    const SSuggestion s = CSettingSuggester(before.data(), kSize, SMeasurementGrid::kLineSpacingHz).Suggest();
    ASSERT_TRUE(s.setting.IsCut());
    std::printf("suggested %d Hz, Q position %d, depth position %d: flatness %.2f dB -> %.2f dB predicted\n",
                s.setting.frequencyHz, s.setting.qPosition, s.setting.depthPosition, s.flatnessNowDb,
                s.flatnessPredictedDb);
    // The knob's marks next to the resonance can score within the measurement's noise of it, so
    // a neighbour counts too; the re-measurement below judges the choice.
    EXPECT_TRUE(s.setting.frequencyHz == 75 || s.setting.frequencyHz == 80 || s.setting.frequencyHz == 85)
        << s.setting.frequencyHz << " Hz";
    EXPECT_NEAR(FlatnessDb(before), s.flatnessNowDb, 0.01);

    ASSERT_TRUE(SetCut("left", knobs.MapFromGainKnob(s.setting.depthPosition), s.setting.frequencyHz,
                       knobs.MapFromQKnob(s.setting.qPosition)));
    std::vector<float> after;
    ASSERT_EQ(Measure(eLeftChannel, after, CMeasureAudio::kEveryBlock), 0);
    const double measuredAfter = FlatnessDb(after);
    std::printf("re-measured with the cut: %.2f dB\n", measuredAfter);
    EXPECT_NEAR(measuredAfter, s.flatnessPredictedDb, 0.5);
    EXPECT_LT(measuredAfter, s.flatnessNowDb - 0.5);
}

// The prediction made from a measurement's power against an independent truth: the rig's room
// measured again with the knob cut in the loop card (a digital biquad). Narrow cuts low down,
// where a line's window decides what a measurement sees, and broad ones. QUARVEL_ACCURACY_RUNS
// sets the runs per case and takes every case; without it, one run of the narrowest and of the
// broadest case.
TEST_F(LoopbackAudioTest, PredictionFromPowerMatchesTheReMeasurement)
{
    const TamselEqKnobMaps knobs;
    const int runs = RunsFromEnvironment(1);
    const bool everyCase = std::getenv("QUARVEL_ACCURACY_RUNS") != nullptr;
    ASSERT_TRUE(SetBell("left", 8, 80, 0.25));
    std::vector<SKnobSetting> cases = {{40, 1, 6}, {80, 6, 6}};
    if (everyCase)
        cases = {{40, 1, 6}, {44, 2, 5}, {56, 3, 6}, {70, 1, 4}, {80, 6, 6}, {160, 5, 4}};
    std::vector<double> lineHz;
    for (int i = kBandFirst; i <= kBandLast; ++i)
        lineHz.push_back(LineHz(i));
    std::vector<float> hz(lineHz.begin(), lineHz.end());
    for (const SKnobSetting& setting : cases)
    {
        SCOPED_TRACE(testing::Message() << setting.frequencyHz << " Hz, Q position " << setting.qPosition
                                        << ", depth position " << setting.depthPosition);
        Spread rms;
        Spread oldRms;
        std::vector<double> meanError(hz.size(), 0.0);
        for (int run = 0; run < runs; ++run)
        {
            ASSERT_TRUE(SetCut("left", 0, 80, 1));
            std::vector<float> before;
            SMeasuredPower power;
            ASSERT_EQ(Measure(eLeftChannel, before, CMeasureAudio::kEveryBlock, &power), 0);
            ASSERT_TRUE(power.IsComplete());
            std::vector<float> predicted(hz.size());
            std::vector<float> oldPredicted(hz.size());
            CSettingSuggester(power).Curves(setting, hz.data(), static_cast<int>(hz.size()), nullptr, nullptr,
                                            predicted.data());
            CSettingSuggester(before.data(), kSize, SMeasurementGrid::kLineSpacingHz)
                .Curves(setting, hz.data(), static_cast<int>(hz.size()), nullptr, nullptr, oldPredicted.data());

            ASSERT_TRUE(SetCut("left", knobs.MapFromGainKnob(setting.depthPosition), setting.frequencyHz,
                               knobs.MapFromQKnob(setting.qPosition)));
            std::vector<float> after;
            ASSERT_EQ(Measure(eLeftChannel, after, CMeasureAudio::kEveryBlock), 0);
            double squares = 0.0;
            double oldSquares = 0.0;
            for (size_t k = 0; k < hz.size(); ++k)
            {
                const double error = 20.0 * (static_cast<double>(after[static_cast<size_t>(kBandFirst) + k]) - predicted[k]);
                const double oldError = 20.0 * (static_cast<double>(after[static_cast<size_t>(kBandFirst) + k]) - oldPredicted[k]);
                squares += error * error;
                oldSquares += oldError * oldError;
                meanError[k] += error / runs;
            }
            rms.values.push_back(std::sqrt(squares / static_cast<double>(hz.size())));
            oldRms.values.push_back(std::sqrt(oldSquares / static_cast<double>(hz.size())));
            // One run against one other: both carry the noise's own ripple (up to 1.0 dB RMS seen
            // at 40 Hz, where a window holds the fewest lines), so a single run only guards
            // against gross faults.
            EXPECT_LT(rms.values.back(), 1.5) << "run " << run + 1;
        }
        double squares = 0.0;
        for (double e : meanError)
            squares += e * e;
        const double averagedRms = std::sqrt(squares / static_cast<double>(meanError.size()));
        std::printf("%d Hz Q%d d%d, %d runs: each run %s (from the curve: %s); runs averaged %.2f dB RMS\n",
                    setting.frequencyHz, setting.qPosition, setting.depthPosition, runs, rms.Describe().c_str(),
                    oldRms.Describe().c_str(), averagedRms);
        if (runs >= 10)
        {
            EXPECT_LE(averagedRms, 0.3);
        }
    }
}

// The same rig room measured again and again gives the same setting, and that setting does as
// well as the one that scored best, judged by measuring again with each cut in the loop card.
// QUARVEL_ACCURACY_RUNS sets the measurements per room and takes every room; without it, three
// measurements of the broad bell.
TEST_F(LoopbackAudioTest, TheSameRoomGivesTheSameSuggestion)
{
    const TamselEqKnobMaps knobs;
    const int runs = RunsFromEnvironment(3);
    const bool everyRoom = std::getenv("QUARVEL_ACCURACY_RUNS") != nullptr;
    auto name = [](const SKnobSetting& s) {
        return s.IsCut() ? std::to_string(s.frequencyHz) + " Hz Q" + std::to_string(s.qPosition) + " d" +
                               std::to_string(s.depthPosition)
                         : std::string("no cut");
    };
    for (const Room& room : kSuggestionRooms)
    {
        if (!everyRoom && std::string(room.name) != "broad bell")
            continue;
        SCOPED_TRACE(room.name);
        ASSERT_TRUE(SetCut("left", 0, 80, 1));
        ASSERT_TRUE(SetBell("left", room.gainDb, room.hz, room.octaves));
        // As the program does: each measurement keeps the one before's suggestion while it, and
        // the measurements of the same room together, cannot tell it from the best. What a fresh
        // choice each time gives is shown beside.
        CSuggestionMemory memory;
        std::vector<SSuggestion> suggestions;
        std::string list;
        std::string freshList;
        for (int run = 0; run < runs; ++run)
        {
            std::vector<float> spectrum;
            SMeasuredPower power;
            ASSERT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock, &power), 0);
            const CSettingSuggester suggester(power);
            const SSuggestion fresh = suggester.Suggest();
            suggestions.push_back(memory.Next(power, suggester));
            list += name(suggestions.back().setting) + (suggestions.back().keptEarlier ? " kept" : "") +
                    (suggestions.back().gaveWay ? " (the earlier gave way)" : "") + " (best scoring " +
                    name(suggestions.back().bestScoring) + "); ";
            freshList += name(fresh.setting) + "; ";
        }
        int mostOften = 0;
        const SSuggestion* usual = nullptr;
        for (const SSuggestion& s : suggestions)
        {
            int same = 0;
            for (const SSuggestion& t : suggestions)
                same += name(s.setting) == name(t.setting) ? 1 : 0;
            if (same > mostOften)
            {
                mostOften = same;
                usual = &s;
            }
        }
        ASSERT_NE(usual, nullptr);
        ASSERT_TRUE(usual->setting.IsCut()) << list;
        std::printf("%s: %s\n%s, fresh each time: %s\n", room.name, list.c_str(), room.name, freshList.c_str());
        // Nine in ten; of a few runs here, two in three.
        const int needed = runs >= 10 ? (runs * 9 + 9) / 10 : (runs * 2 + 2) / 3;
        EXPECT_GE(mostOften, needed) << list;

        // Judged by the room itself: measured with the usual choice's cut, and with the cut that
        // scored best most often, each a few times in a campaign, since one re-measurement's
        // flatness moves by 0.1-0.2 dB.
        std::map<std::string, std::pair<int, SKnobSetting>> bestScoring;
        for (const SSuggestion& s : suggestions)
        {
            auto& entry = bestScoring[name(s.bestScoring)];
            ++entry.first;
            entry.second = s.bestScoring;
        }
        SKnobSetting best = usual->bestScoring;
        int bestCount = 0;
        for (const auto& entry : bestScoring)
            if (entry.second.first > bestCount)
            {
                bestCount = entry.second.first;
                best = entry.second.second;
            }
        const int remeasurements = everyRoom ? 3 : 1;
        auto flatnessWith = [&](const SKnobSetting& s) {
            EXPECT_TRUE(SetCut("left", knobs.MapFromGainKnob(s.depthPosition), s.frequencyHz, knobs.MapFromQKnob(s.qPosition)));
            double sum = 0.0;
            for (int i = 0; i < remeasurements; ++i)
            {
                std::vector<float> spectrum;
                EXPECT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock), 0);
                sum += FlatnessDb(spectrum);
            }
            return sum / remeasurements;
        };
        const double chosen = flatnessWith(usual->setting);
        const double bestFlatness = name(best) == name(usual->setting) ? chosen : flatnessWith(best);
        std::printf("%s: re-measured (mean of %d) with %s %.2f dB, with the most often best scoring %s %.2f dB (now %.2f dB, "
                    "predicted %.2f dB)\n",
                    room.name, remeasurements, name(usual->setting).c_str(), chosen, name(best).c_str(), bestFlatness,
                    usual->flatnessNowDb, usual->flatnessPredictedDb);
        EXPECT_LE(chosen, bestFlatness + 0.3);
        EXPECT_LT(chosen, usual->flatnessNowDb - 0.5);
    }
}

// A first measurement that favoured a poorer setting gives way once the measurements of the
// room together tell it lags, where one measurement at a time, each as unsure as the first,
// would keep it. The first measurement here is of the broad bell a little higher up, as the
// noise can make it look. Judged by measuring again with each cut in the loop card.
TEST_F(LoopbackAudioTest, APoorFirstChoiceGivesWay)
{
    const TamselEqKnobMaps knobs;
    const Room room = kSuggestionRooms[1];
    auto name = [](const SKnobSetting& s) {
        return s.IsCut() ? std::to_string(s.frequencyHz) + " Hz Q" + std::to_string(s.qPosition) + " d" +
                               std::to_string(s.depthPosition)
                         : std::string("no cut");
    };
    ASSERT_TRUE(SetCut("left", 0, 80, 1));
    ASSERT_TRUE(SetBell("left", room.gainDb, 140, room.octaves));
    CSuggestionMemory memory;
    std::vector<float> spectrum;
    SMeasuredPower power;
    ASSERT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock, &power), 0);
    const SSuggestion first = memory.Next(power);
    ASSERT_TRUE(first.setting.IsCut());

    ASSERT_TRUE(SetBell("left", room.gainDb, room.hz, room.octaves));
    std::vector<SMeasuredPower> sameRoom;
    std::string list = name(first.setting) + "; ";
    SSuggestion last = first;
    for (int run = 0; run < 5; ++run)
    {
        ASSERT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock, &power), 0);
        sameRoom.push_back(power);
        last = memory.Next(power);
        list += name(last.setting) + (last.keptEarlier ? " kept" : last.gaveWay ? " (gave way)" : " (afresh)") + "; ";
    }
    // The room's best: what its five measurements together score best.
    const CSettingSuggester pooled(SMeasuredPower::Pooled(sameRoom));
    const SKnobSetting best = pooled.Suggest().bestScoring;
    auto flatnessWith = [&](const SKnobSetting& s) {
        EXPECT_TRUE(SetCut("left", knobs.MapFromGainKnob(s.depthPosition), s.frequencyHz, knobs.MapFromQKnob(s.qPosition)));
        double sum = 0.0;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock), 0);
            sum += FlatnessDb(spectrum);
        }
        return sum / 2.0;
    };
    const double lastFlatness = flatnessWith(last.setting);
    const double bestFlatness = name(best) == name(last.setting) ? lastFlatness : flatnessWith(best);
    std::printf("first on the bell at 140 Hz, then on the room: %s\nthe room's five measurements together: first %s %.2f dB, "
                "best %s %.2f dB; re-measured: last %s %.2f dB, best %.2f dB\n",
                list.c_str(), name(first.setting).c_str(), pooled.FlatnessDb(first.setting), name(best).c_str(),
                pooled.FlatnessDb(best), name(last.setting).c_str(), lastFlatness, bestFlatness);
    EXPECT_LE(lastFlatness, bestFlatness + 0.3) << list;
}

// The suggestion treats candidates within their jackknife uncertainty as ties. That uncertainty
// is only honest if it matches how far the same difference really moves from one measurement of
// the same room to the next. A campaign of about three minutes, so not part of the suite: run it
// with --gtest_also_run_disabled_tests (QUARVEL_ACCURACY_RUNS sets the runs per room).
TEST_F(LoopbackAudioTest, DISABLED_UncertaintyOfTheSuggestionMatchesTheRunToRunSpread)
{
    const int runs = RunsFromEnvironment(10);
    ASSERT_GE(runs, 10);
    const int candidates = 8;
    for (const Room& room : kSuggestionRooms)
    {
        SCOPED_TRACE(room.name);
        ASSERT_TRUE(SetCut("left", 0, 80, 1));
        ASSERT_TRUE(SetBell("left", room.gainDb, room.hz, room.octaves));
        std::vector<SMeasuredPower> powers(static_cast<size_t>(runs));
        for (SMeasuredPower& power : powers)
        {
            std::vector<float> spectrum;
            ASSERT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock, &power), 0);
            ASSERT_GE(power.blocks.size(), 4u);
        }

        // The settings compared: the best of all runs pooled, against the next best ones.
        SMeasuredPower pooled;
        pooled.averaged.assign(powers[0].averaged.size(), 0.0);
        for (const SMeasuredPower& power : powers)
            for (size_t j = 0; j < pooled.averaged.size(); ++j)
                pooled.averaged[j] += power.averaged[j] / runs;
        const CSettingSuggester all(pooled);
        std::vector<std::pair<float, SKnobSetting>> ranked;
        for (int hz : CSettingSuggester::kMarkedFrequencies)
            for (int q = 1; q <= CSettingSuggester::kPositions; ++q)
                for (int depth = 1; depth <= CSettingSuggester::kPositions; ++depth)
                    ranked.push_back({all.FlatnessDb({hz, q, depth}), {hz, q, depth}});
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        const SKnobSetting reference = ranked[0].second;

        // Per run, each candidate's lag on the reference, and its jackknife uncertainty over blocks.
        auto lag = [&reference](const SMeasuredPower& power, const SKnobSetting& s) {
            const CSettingSuggester suggester(power);
            return static_cast<double>(suggester.FlatnessDb(s) - suggester.FlatnessDb(reference));
        };
        Spread ratios;
        for (int c = 1; c <= candidates; ++c)
        {
            const SKnobSetting& candidate = ranked[static_cast<size_t>(c)].second;
            std::vector<double> lags;
            double jackknifeSquares = 0.0;
            for (const SMeasuredPower& power : powers)
            {
                lags.push_back(lag(power, candidate));
                const size_t n = power.blocks.size();
                std::vector<double> leftOut;
                for (size_t b = 0; b < n; ++b)
                {
                    SMeasuredPower rest;
                    rest.averaged.assign(power.averaged.size(), 0.0);
                    for (size_t k = 0; k < n; ++k)
                        for (size_t j = 0; k != b && j < rest.averaged.size(); ++j)
                            rest.averaged[j] += power.blocks[k][j] / static_cast<double>(n - 1);
                    leftOut.push_back(lag(rest, candidate));
                }
                double mean = 0.0;
                for (double v : leftOut)
                    mean += v / static_cast<double>(n);
                double squares = 0.0;
                for (double v : leftOut)
                    squares += (v - mean) * (v - mean);
                jackknifeSquares += (static_cast<double>(n) - 1.0) / static_cast<double>(n) * squares / runs;
            }
            double mean = 0.0;
            for (double v : lags)
                mean += v / runs;
            double squares = 0.0;
            for (double v : lags)
                squares += (v - mean) * (v - mean);
            const double spread = std::sqrt(squares / (runs - 1));
            const double jackknife = std::sqrt(jackknifeSquares);
            ratios.values.push_back(spread / jackknife);
            std::printf("%s: %d Hz Q%d d%d against %d Hz Q%d d%d: lag %.3f dB, run-to-run spread %.3f dB, "
                        "jackknife %.3f dB, ratio %.2f\n",
                        room.name, candidate.frequencyHz, candidate.qPosition, candidate.depthPosition,
                        reference.frequencyHz, reference.qPosition, reference.depthPosition, mean, spread, jackknife,
                        spread / jackknife);
        }
        // Within a factor of two either way: beyond that the ties would be far too wide or too narrow.
        EXPECT_GT(ratios.Median(), 0.5) << "the uncertainty is far larger than the real spread";
        EXPECT_LT(ratios.Median(), 2.0) << "the uncertainty is far smaller than the real spread";
    }
}

// Saves a measurement's power where a campaign keeps its measurements, or loads it if it is
// there already, so that a campaign's rules can be weighed again without the rig.
bool SavePower(const std::string& path, const SMeasuredPower& power)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const unsigned sizes[2] = {static_cast<unsigned>(power.averaged.size()), static_cast<unsigned>(power.blocks.size())};
    bool ok = std::fwrite(sizes, sizeof sizes, 1, f) == 1 &&
              std::fwrite(power.averaged.data(), sizeof(double), power.averaged.size(), f) == power.averaged.size();
    for (const std::vector<float>& block : power.blocks)
        ok = ok && std::fwrite(block.data(), sizeof(float), block.size(), f) == block.size();
    return std::fclose(f) == 0 && ok;
}

bool LoadPower(const std::string& path, SMeasuredPower& power)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    unsigned sizes[2] = {0, 0};
    bool ok = std::fread(sizes, sizeof sizes, 1, f) == 1 && sizes[0] == SMeasurementGrid::kPowerLines && sizes[1] < 1000;
    if (ok)
    {
        power.averaged.resize(sizes[0]);
        power.blocks.assign(sizes[1], std::vector<float>(sizes[0]));
        ok = std::fread(power.averaged.data(), sizeof(double), sizes[0], f) == sizes[0];
        for (std::vector<float>& block : power.blocks)
            ok = ok && std::fread(block.data(), sizeof(float), sizes[0], f) == sizes[0];
    }
    std::fclose(f);
    return ok && power.IsComplete();
}

// The setting check's ties and margin against many real measurements: each room measured a few
// times without a cut (the measurements the suggestion came from) and a few times with each knob
// turn in the loop card, every "before" checked against every "after". How often each turn is
// told as what it is, under the committed rule and beside it under others. A campaign of about
// four minutes a room, so not part of the suite: run it with --gtest_also_run_disabled_tests
// (QUARVEL_ACCURACY_RUNS sets the measurements per turn; QUARVEL_CAMPAIGN_DIR keeps them, and a
// campaign that finds them there weighs them again without measuring).
TEST_F(LoopbackAudioTest, DISABLED_TheSettingCheckTellsEachKnobTurnAcrossManyMeasurements)
{
    using Outcome = SSettingCheck::EOutcome;
    const TamselEqKnobMaps knobs;
    const int runs = RunsFromEnvironment(8);
    const char* kept = std::getenv("QUARVEL_CAMPAIGN_DIR");
    struct Rule
    {
        const char* name;
        CSettingCheck::SRule rule;
    };
    const Rule rules[] = {
        {"committed", {}},
        {"margin 2 se", {CSettingCheck::kTieStandardErrors, CSettingCheck::kLeastTieDb, 2.0, CSettingCheck::kLeastMarginDb}},
        {"margin 3 se, floor 0.3", {CSettingCheck::kTieStandardErrors, CSettingCheck::kLeastTieDb, 3.0, 0.3f}},
        {"ties 1.5 se", {1.5, CSettingCheck::kLeastTieDb, CSettingCheck::kMarginStandardErrors, CSettingCheck::kLeastMarginDb}},
        {"ties 3 se", {3.0, CSettingCheck::kLeastTieDb, CSettingCheck::kMarginStandardErrors, CSettingCheck::kLeastMarginDb}},
    };
    for (const Room& room : kSuggestionRooms)
    {
        SCOPED_TRACE(room.name);
        const std::string roomKey = std::to_string(static_cast<int>(room.hz));
        auto measured = [&](const std::string& what, int run, const SKnobSetting& cut, SMeasuredPower& power) {
            const std::string path = kept != nullptr ? std::string(kept) + "/" + roomKey + "-" + what + "-" + std::to_string(run) : "";
            if (!path.empty() && LoadPower(path, power))
                return true;
            if (!SetBell("left", room.gainDb, room.hz, room.octaves) ||
                !(cut.IsCut() ? SetCut("left", knobs.MapFromGainKnob(cut.depthPosition), cut.frequencyHz,
                                       knobs.MapFromQKnob(cut.qPosition))
                              : SetCut("left", 0, 80, 1)))
                return false;
            std::vector<float> spectrum;
            if (Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock, &power) != 0 || !power.IsComplete())
                return false;
            return path.empty() || SavePower(path, power);
        };
        std::vector<SMeasuredPower> befores(static_cast<size_t>(runs));
        for (int run = 0; run < runs; ++run)
            ASSERT_TRUE(measured("before", run, {}, befores[static_cast<size_t>(run)]));
        const SKnobSetting s = CSettingSuggester(SMeasuredPower::Pooled(befores)).Suggest().setting;
        ASSERT_TRUE(s.IsCut());
        int next = 0;
        for (int i = 0; i < 31; ++i)
            if (CSettingSuggester::kMarkedFrequencies[i] == s.frequencyHz)
                next = CSettingSuggester::kMarkedFrequencies[i + 1];
        struct Turn
        {
            const char* what;
            SKnobSetting set;
            bool held = true;   // told right 9 times in 10 in the broad bell
        };
        // A Q three positions narrower is reported only: there it is narrower than the smoothing
        // sees, and now and then looks like no cut at all (7 of 64 in one campaign).
        const Turn turns[] = {
            {"as-suggested", s},
            {"mark-away", {next != 0 ? next : CSettingSuggester::kMarkedFrequencies[30], s.qPosition, s.depthPosition}},
            {"other-depth", {s.frequencyHz, s.qPosition, s.depthPosition >= 5 ? 3 : 6}},
            {"other-q", {s.frequencyHz, s.qPosition >= 4 ? s.qPosition - 3 : s.qPosition + 3, s.depthPosition}, false},
            {"no-cut", {}},
        };
        std::printf("%s: suggested %d Hz Q%d d%d\n", room.name, s.frequencyHz, s.qPosition, s.depthPosition);
        for (const Turn& turn : turns)
        {
            std::vector<SMeasuredPower> afters(static_cast<size_t>(runs));
            for (int run = 0; run < runs; ++run)
                ASSERT_TRUE(measured(turn.what, run, turn.set, afters[static_cast<size_t>(run)]));
            for (const Rule& rule : rules)
            {
                // What a check of this turn should say: the suggestion works, no change, or the knob that is off.
                int right = 0;
                int pairs = 0;
                std::map<std::string, int> said;
                Spread offs;
                for (size_t b = 0; b < befores.size(); ++b)
                    for (size_t a = 0; a < afters.size(); ++a)
                    {
                        const SSettingCheck c = CSettingCheck::Check(befores[b], afters[a], s, rule.rule);
                        std::string what;
                        switch (c.outcome)
                        {
                        case Outcome::eWorks: what = "works"; break;
                        case Outcome::eDiffers: what = "differs"; break;
                        case Outcome::eNoChange: what = "no change"; break;
                        case Outcome::eOtherSetting:
                            what = std::string(c.FrequencyDiffers() ? "F" : "") + (c.QDiffers() ? "Q" : "") +
                                   (c.DepthDiffers() ? "D" : "");
                            break;
                        }
                        ++said[what];
                        ++pairs;
                        const std::string turnName = turn.what;
                        right += turnName == "as-suggested"  ? c.outcome == Outcome::eWorks
                                 : turnName == "no-cut"      ? c.outcome == Outcome::eNoChange
                                 : turnName == "mark-away"   ? c.outcome == Outcome::eOtherSetting && c.FrequencyDiffers()
                                                               : c.outcome == Outcome::eOtherSetting && !c.FrequencyDiffers();
                        if (c.looksLike.IsCut() && c.outcome != Outcome::eOtherSetting)
                            offs.values.push_back(std::fabs(c.flatnessAfterDb - c.flatnessPredictedDb));
                    }
                std::string list;
                for (const auto& entry : said)
                    list += entry.first + " " + std::to_string(entry.second) + ", ";
                std::printf("  %-13s %-24s right %3d of %3d; %s%s%s\n", turn.what, rule.name, right, pairs, list.c_str(),
                            offs.values.empty() ? "" : "off the prediction ", offs.values.empty() ? "" : offs.Describe().c_str());
                if (turn.held && std::string(rule.name) == "committed" && std::string(room.name) == "broad bell")
                {
                    EXPECT_GE(right * 10, pairs * 9) << turn.what;
                }
            }
        }
    }
}

// Magnitude of the rig's cut stage at `hz`: the cookbook's peaking biquad, in double precision as
// the loop card runs it.
double RigCut(double hz, double gainDb, double centreHz, double q)
{
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * M_PI * centreHz / 44100.0;
    const double alpha = std::sin(w0) / (2.0 * q);
    const std::complex<double> z = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
    const std::complex<double> b = (1.0 + alpha * a) - 2.0 * std::cos(w0) * z + (1.0 - alpha * a) * z * z;
    const std::complex<double> d = (1.0 + alpha / a) - 2.0 * std::cos(w0) * z + (1.0 - alpha / a) * z * z;
    return std::abs(b / d);
}

// A listening area of three microphone positions, simulated by changing the rig's room between
// measurements: the room's peak at 80 Hz 6, 8 and 10 dB high, and at the middle position only a
// deep dip at 150 Hz. The area's curve is the positions' mean power through the measurement's
// chain, so it matches the noise-free curve of the rooms' exact mean power (a mean of their dB
// would show the one position's dip 3 dB deeper); and the area's suggestion cuts the peak all
// positions share. QUARVEL_ACCURACY_RUNS sets the number of areas measured (1 without it).
TEST_F(LoopbackAudioTest, TheListeningAreaIsTheMeanPowerOfItsPositions)
{
    struct Position
    {
        float peakDb;
        double dipDb;   // 0: none
    };
    const Position positions[] = {{6.0f, 0.0}, {8.0f, -15.0}, {10.0f, 0.0}};
    const double dipHz = 150.0;
    const double dipQ = 4.0;
    auto roomPower = [&](const Position& p, double hz) {
        const double bell = RigBell(hz, p.peakDb, 80.0f, 0.25f);
        const double dip = p.dipDb != 0.0 ? RigCut(hz, p.dipDb, dipHz, dipQ) : 1.0;
        return bell * bell * dip * dip;
    };
    const std::vector<float> truth = NoiseFreeCurve([&](double hz) {
        double sum = 0.0;
        for (const Position& p : positions)
            sum += roomPower(p, hz);
        return std::sqrt(sum / 3.0);
    });
    const std::vector<float> meanOfDb = [&] {
        std::vector<float> mean(kSize, 0.0f);
        for (const Position& p : positions)
        {
            const std::vector<float> one = NoiseFreeCurve([&](double hz) { return std::sqrt(roomPower(p, hz)); });
            for (int i = 0; i < kSize; ++i)
                mean[static_cast<size_t>(i)] += one[static_cast<size_t>(i)] / 3.0f;
        }
        return mean;
    }();
    auto rmsAgainst = [&](const std::vector<float>& curve, const std::vector<float>& reference) {
        double squares = 0.0;
        int n = 0;
        for (int i = kBandFirst; LineHz(i) <= 280.0; ++i, ++n)
            squares += std::pow(20.0 * (static_cast<double>(curve[static_cast<size_t>(i)]) - reference[static_cast<size_t>(i)]), 2.0);
        return std::sqrt(squares / n);
    };
    ASSERT_GT(rmsAgainst(meanOfDb, truth), 0.5) << "the fixture cannot tell a mean of powers from a mean of dB";

    const int runs = RunsFromEnvironment(1);
    Spread rms;
    for (int run = 0; run < runs; ++run)
    {
        std::vector<SMeasuredPower> measured;
        for (const Position& p : positions)
        {
            ASSERT_TRUE(SetBell("left", p.peakDb, 80, 0.25));
            ASSERT_TRUE(SetCut("left", p.dipDb, dipHz, dipQ));
            std::vector<float> spectrum;
            SMeasuredPower power;
            ASSERT_EQ(Measure(eLeftChannel, spectrum, CMeasureAudio::kEveryBlock, &power), 0);
            measured.push_back(power);
        }
        const CSettingSuggester area(measured);
        std::vector<float> hz;
        for (int i = 0; LineHz(i) <= 300.0; ++i)
            hz.push_back(static_cast<float>(LineHz(i)));
        std::vector<float> curve(kSize, 0.0f);
        area.Curves({}, hz.data(), static_cast<int>(hz.size()), curve.data(), nullptr, nullptr);
        rms.values.push_back(rmsAgainst(curve, truth));

        const SSuggestion s = area.Suggest();
        std::printf("area %d: %.2f dB RMS from the rooms' mean power; suggested %d Hz Q%d d%d, %.2f -> %.2f dB over %d "
                    "positions, worst position %.2f -> %.2f dB\n",
                    run + 1, rms.values.back(), s.setting.frequencyHz, s.setting.qPosition, s.setting.depthPosition,
                    s.flatnessNowDb, s.flatnessPredictedDb, s.positions, s.worstPositionNowDb, s.worstPositionPredictedDb);
        EXPECT_LE(rms.values.back(), 0.5) << "area " << run + 1;
        ASSERT_TRUE(s.setting.IsCut());
        EXPECT_LT(OctavesBetween(s.setting.frequencyHz, 80.0), 1.0 / 6.0) << "the shared peak is what is cut";
        EXPECT_EQ(s.positions, 3);
    }
    std::printf("%d areas: %s\n", runs, rms.Describe().c_str());
}
