// Measurements through the real PortAudio and the loopback rig: noise goes out through the
// rig's two "speakers", each through its own adjustable bell filter, and comes back as the
// sum of both on the "microphone".
#include "MeasureAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "SkipOrFail.h"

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

double LineHz(int line)
{
    return line * kLineHz;
}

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
    }

    void TearDown() override
    {
        if (RigDir() != nullptr)
        {
            SetBell("left", 0, 63, 1);
            SetBell("right", 0, 125, 1);
        }
    }

    int Measure(ENoiseChannel channel, std::vector<float>& spectrum)
    {
        spectrum.assign(kSize, 42.0f);
        int r1 = 0, r2 = 0, r3 = 0;
        float r4 = 0.0f;
        CMeasureAudio driver;
        return driver.MeasureNoise(eWhiteNoise, channel, CMeasureAudio::Rate44100, 5000, CMeasureAudio::Size16384,
                                   spectrum.data(), false, r1, r2, r3, r4, false, 1);
    }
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
        ASSERT_EQ(Measure(c.channel, spectrum), 0);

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
