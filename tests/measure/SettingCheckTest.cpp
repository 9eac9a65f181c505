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

TEST(SettingCheckTest, TellsWhatTheKnobsDid)
{
    using Outcome = SSettingCheck::EOutcome;
    const std::vector<double> room = BellRoom(80.0, 8.0, 0.25);
    std::mt19937 random(11);
    const SMeasuredPower before = Measure(room, random);
    const SSuggestion suggestion = CSettingSuggester(before).Suggest();
    ASSERT_TRUE(suggestion.setting.IsCut());
    const SKnobSetting s = suggestion.setting;
    const int deeper = s.depthPosition <= 4 ? s.depthPosition + 2 : s.depthPosition - 3;   // 6 or 9 dB apart
    const int otherMark = s.frequencyHz >= 75 ? 63 : 100;

    struct Case
    {
        const char* what;
        std::vector<double> afterRoom;
        Outcome outcome;
        SKnobSetting looksLike;
    };
    const Case cases[] = {
        {"set as suggested", WithCut(room, s), Outcome::eWorks, s},
        {"frequency knob elsewhere", WithCut(room, {otherMark, s.qPosition, s.depthPosition}), Outcome::eOtherSetting,
         {otherMark, s.qPosition, s.depthPosition}},
        {"depth knob elsewhere", WithCut(room, {s.frequencyHz, s.qPosition, deeper}), Outcome::eOtherSetting,
         {s.frequencyHz, s.qPosition, deeper}},
        {"filter off", room, Outcome::eNoChange, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SSettingCheck check = CSettingCheck::Check(before, Measure(c.afterRoom, random), s);
        EXPECT_EQ(check.outcome, c.outcome);
        EXPECT_EQ(check.looksLike.frequencyHz, c.looksLike.frequencyHz);
        EXPECT_EQ(check.looksLike.depthPosition, c.looksLike.depthPosition);
        EXPECT_NEAR(check.flatnessBeforeDb, suggestion.flatnessNowDb, 1e-4f);
        EXPECT_NEAR(check.flatnessPredictedDb, suggestion.flatnessPredictedDb, 1e-4f);
        if (c.outcome == Outcome::eOtherSetting)
        {
            EXPECT_EQ(check.FrequencyDiffers(), c.looksLike.frequencyHz != s.frequencyHz);
            EXPECT_EQ(check.DepthDiffers(), c.looksLike.depthPosition != s.depthPosition);
        }
    }
}

// The right cut in a room that changed (the microphone moved: the peak is 3 dB higher) is still
// recognised, but the flatness is not what was predicted.
TEST(SettingCheckTest, TheRightSettingInAChangedRoomDiffersFromThePrediction)
{
    std::mt19937 random(3);
    const std::vector<double> room = BellRoom(125.0, 10.0, 1.0);
    const SMeasuredPower before = Measure(room, random);
    const SSuggestion suggestion = CSettingSuggester(before).Suggest();
    ASSERT_TRUE(suggestion.setting.IsCut());
    const SSettingCheck check =
        CSettingCheck::Check(before, Measure(WithCut(BellRoom(125.0, 14.0, 1.0), suggestion.setting), random),
                             suggestion.setting);
    EXPECT_EQ(check.outcome, SSettingCheck::EOutcome::eDiffers);
    EXPECT_GT(check.flatnessAfterDb, check.flatnessPredictedDb + check.marginDb);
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
