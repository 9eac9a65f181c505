// The check after the knobs are set, on synthetic rooms measured with a real measurement's noise
// (ten blocks, each line's power exponentially distributed around the room's). The knob cut in
// the second measurement is its expected power on each line.
#include "ExpectedCutPower.h"
#include "MeasuredPower.h"
#include "MeasurementGrid.h"
#include "SettingCheck.h"
#include "SettingSuggester.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <vector>

namespace
{
const int kLines = SMeasurementGrid::kPowerLines;
const double kLineHz = SMeasurementGrid::kLineSpacingHz;

std::vector<double> BellRoom(double centreHz, double gainDb, double octaves)
{
    const double r = std::pow(2.0, octaves);
    const double q = std::sqrt(r) / (r - 1.0);
    const double a = std::pow(10.0, gainDb / 40.0);
    std::vector<double> p(static_cast<size_t>(kLines), 1.0);
    for (int i = 1; i < kLines; ++i)
    {
        const std::complex<double> s(0.0, i * kLineHz / centreHz);
        p[static_cast<size_t>(i)] = std::norm((s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0));
    }
    return p;
}

std::vector<double> WithCut(std::vector<double> room, const SKnobSetting& s)
{
    if (!s.IsCut())
        return room;
    const std::vector<double> r = CExpectedCutPower::AmplitudeRatios(s.frequencyHz, s.qPosition, s.depthPosition, kLines);
    for (size_t i = 0; i < room.size(); ++i)
        room[i] *= r[i] * r[i];
    return room;
}

SMeasuredPower Measure(const std::vector<double>& room, std::mt19937& random)
{
    std::exponential_distribution<double> factor(1.0);
    SMeasuredPower m;
    m.averaged.assign(room.size(), 0.0);
    for (int b = 0; b < 10; ++b)
    {
        std::vector<float> block(room.size());
        for (size_t i = 0; i < room.size(); ++i)
        {
            block[i] = static_cast<float>(room[i] * factor(random));
            m.averaged[i] += static_cast<double>(block[i]) / 10.0;
        }
        m.blocks.push_back(block);
    }
    return m;
}
} // namespace

// The knobs set as suggested, the frequency knob an octave high, the depth knob far shallower,
// and the filter left off, each checked five times with fresh measurements.
TEST(SettingCheckTest, TellsWhatTheKnobsDid)
{
    using Outcome = SSettingCheck::EOutcome;
    struct Case
    {
        const char* what;
        std::vector<double> room;
        std::function<SKnobSetting(const SKnobSetting&)> turned;   // what the user set, from the suggestion
        Outcome outcome;
        bool frequencyNamed;
        bool widthOrDepthNamed;   // through the smoothing a narrow deep cut and a wide shallow one look alike
    };
    const std::vector<double> narrow = BellRoom(80.0, 8.0, 0.25);
    const std::vector<double> broad = BellRoom(125.0, 10.0, 1.0);
    const Case cases[] = {
        {"set as suggested", narrow, [](const SKnobSetting& s) { return s; }, Outcome::eWorks, false, false},
        {"frequency knob an octave high", narrow,
         [](const SKnobSetting& s) { return SKnobSetting{160, s.qPosition, s.depthPosition}; }, Outcome::eOtherSetting,
         true, false},
        {"depth knob far shallower", broad,
         [](const SKnobSetting& s) { return SKnobSetting{s.frequencyHz, s.qPosition, 2}; },
         Outcome::eOtherSetting, false, true},
        {"filter off", narrow, [](const SKnobSetting&) { return SKnobSetting(); }, Outcome::eNoChange, false, false},
    };
    std::mt19937 random(11);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int run = 0; run < 5; ++run)
        {
            const SMeasuredPower before = Measure(c.room, random);
            const SSuggestion suggestion = CSettingSuggester(before).Suggest();
            ASSERT_TRUE(suggestion.setting.IsCut());
            if (c.widthOrDepthNamed)
            {
                ASSERT_GE(suggestion.setting.depthPosition, 5) << "the depth case needs a deep suggestion";
            }
            const SSettingCheck check =
                CSettingCheck::Check(before, Measure(WithCut(c.room, c.turned(suggestion.setting)), random), suggestion.setting);
            EXPECT_EQ(check.outcome, c.outcome) << "run " << run;
            EXPECT_NEAR(check.flatnessBeforeDb, suggestion.flatnessNowDb, 1e-4f);
            EXPECT_NEAR(check.flatnessPredictedDb, suggestion.flatnessPredictedDb, 1e-4f);
            if (c.outcome == Outcome::eWorks)
            {
                EXPECT_EQ(check.looksLike.frequencyHz, suggestion.setting.frequencyHz);
            }
            if (c.outcome == Outcome::eNoChange)
            {
                EXPECT_FALSE(check.looksLike.IsCut());
            }
            if (c.outcome == Outcome::eOtherSetting)
            {
                const auto looks = testing::Message() << "looks like " << check.looksLike.frequencyHz << " Hz Q"
                                                      << check.looksLike.qPosition << " d" << check.looksLike.depthPosition;
                EXPECT_EQ(check.FrequencyDiffers(), c.frequencyNamed) << looks;
                EXPECT_EQ(check.QDiffers() || check.DepthDiffers(), c.widthOrDepthNamed) << looks;
            }
        }
    }
}

// The right cut in a room that changed elsewhere (the microphone moved: a bump at 200 Hz that
// was not there) is still recognised, but the flatness is not what was predicted.
TEST(SettingCheckTest, TheRightSettingInAChangedRoomDiffersFromThePrediction)
{
    std::mt19937 random(3);
    const std::vector<double> room = BellRoom(80.0, 8.0, 0.25);
    const std::vector<double> bump = BellRoom(200.0, 6.0, 0.5);
    std::vector<double> moved = room;
    for (size_t i = 0; i < moved.size(); ++i)
        moved[i] *= bump[i];
    for (int run = 0; run < 5; ++run)
    {
        const SMeasuredPower before = Measure(room, random);
        const SSuggestion suggestion = CSettingSuggester(before).Suggest();
        ASSERT_TRUE(suggestion.setting.IsCut());
        const SSettingCheck check =
            CSettingCheck::Check(before, Measure(WithCut(moved, suggestion.setting), random), suggestion.setting);
        // Never "works": either the flatness is off, or the change no longer looks like the cut.
        EXPECT_NE(check.outcome, SSettingCheck::EOutcome::eWorks) << "run " << run;
        EXPECT_NE(check.outcome, SSettingCheck::EOutcome::eNoChange) << "run " << run;
        if (check.outcome == SSettingCheck::EOutcome::eDiffers)
        {
            EXPECT_GT(check.flatnessAfterDb, check.flatnessPredictedDb + check.marginDb) << "run " << run;
        }
    }
}

// A narrow cut low down barely shows through the smoothing, so the change of a filter left off
// ties with the suggested cut as well as with none. The flatness then decides: left off, it stays
// where it was, and the check says so instead of taking it for the suggestion; set, it comes out
// as predicted. Taking the suggestion whenever it ties took the filter off for it 5 times in 20.
TEST(SettingCheckTest, AFilterLeftOffIsNotTakenForACutThatBarelyShows)
{
    using Outcome = SSettingCheck::EOutcome;
    std::mt19937 random(5);
    const std::vector<double> room = BellRoom(44.0, 10.0, 0.1);
    const int runs = 20;
    int offTakenForTheCut = 0;
    int setTakenForNone = 0;
    for (int run = 0; run < runs; ++run)
    {
        const SMeasuredPower before = Measure(room, random);
        const SSuggestion suggestion = CSettingSuggester(before).Suggest();
        ASSERT_TRUE(suggestion.setting.IsCut());
        const Outcome off = CSettingCheck::Check(before, Measure(room, random), suggestion.setting).outcome;
        const Outcome set =
            CSettingCheck::Check(before, Measure(WithCut(room, suggestion.setting), random), suggestion.setting).outcome;
        offTakenForTheCut += off == Outcome::eWorks || off == Outcome::eDiffers ? 1 : 0;
        setTakenForNone += set == Outcome::eNoChange ? 1 : 0;
    }
    EXPECT_LE(offTakenForTheCut, 1) << "of " << runs;
    EXPECT_LE(setTakenForNone, 1) << "of " << runs;
}

TEST(SettingCheckTest, IncompleteMeasurementsCheckNothing)
{
    std::mt19937 random(1);
    const SMeasuredPower good = Measure(BellRoom(80.0, 8.0, 0.25), random);
    const SSettingCheck check = CSettingCheck::Check(good, SMeasuredPower(), {80, 3, 3});
    EXPECT_EQ(check.outcome, SSettingCheck::EOutcome::eNoChange);
    EXPECT_FALSE(check.looksLike.IsCut());
    EXPECT_EQ(check.flatnessAfterDb, 0.0f);
}
