// The knob setting search made from a measurement's power, on synthetic rooms measured with the
// noise a real measurement has: each block's power on a line is the room's power times an
// exponentially distributed factor (white noise through a transform with no taper), and a
// measurement averages ten blocks, as a five-second run does. The rooms are the test's own
// cookbook bells.
#include "ExpectedCutPower.h"
#include "MeasuredPower.h"
#include "MeasurementGrid.h"
#include "SettingSuggester.h"
#include "SuggestionMemory.h"
#include "ListeningArea.h"
#include "PowerCurve.h"
#include "TamselEqKnobMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace
{
const int kLines = SMeasurementGrid::kPowerLines;
const double kLineHz = SMeasurementGrid::kLineSpacingHz;
const int kBlocks = 10;

// |H(j f/centre)|^2 of the cookbook's analog peaking prototype for a bell `octaves` wide.
double BellPower(double hz, double centreHz, double gainDb, double octaves)
{
    const double r = std::pow(2.0, octaves);
    const double q = std::sqrt(r) / (r - 1.0);
    const double a = std::pow(10.0, gainDb / 40.0);
    const std::complex<double> s(0.0, hz / centreHz);
    return std::norm((s * s + s * (a / q) + 1.0) / (s * s + s / (a * q) + 1.0));
}

struct Room
{
    const char* name;
    double centreHz;
    double gainDb;
    double octaves;

    std::vector<double> Power() const
    {
        std::vector<double> p(static_cast<size_t>(kLines), 1.0);
        for (int i = 1; i < kLines; ++i)
            p[static_cast<size_t>(i)] = BellPower(i * kLineHz, centreHz, gainDb, octaves);
        return p;
    }
};

SMeasuredPower Measure(const std::vector<double>& room, std::mt19937& random, int blocks = kBlocks)
{
    std::exponential_distribution<double> factor(1.0);
    SMeasuredPower m;
    m.averaged.assign(room.size(), 0.0);
    for (int b = 0; b < blocks; ++b)
    {
        std::vector<float> block(room.size());
        for (size_t i = 0; i < room.size(); ++i)
        {
            block[i] = static_cast<float>(room[i] * factor(random));
            m.averaged[i] += static_cast<double>(block[i]) / blocks;
        }
        m.blocks.push_back(block);
    }
    return m;
}

SMeasuredPower Exact(const std::vector<double>& room)
{
    SMeasuredPower m;
    m.averaged = room;
    return m;
}

std::string Name(const SKnobSetting& s)
{
    if (!s.IsCut())
        return "no cut";
    std::ostringstream out;
    out << s.frequencyHz << " Hz Q" << s.qPosition << " d" << s.depthPosition;
    return out.str();
}

// Where a bell 1 octave wide would have to stand for a broad bell at 125 Hz to be cut at
// another frequency mark.
const double kMisledHz = 140.0;

const Room kRooms[] = {
    {"narrow peak", 80.0, 8.0, 0.25},
    {"broad bell", 125.0, 10.0, 1.0},
    {"low narrow mode", 44.0, 10.0, 0.1},
};
} // namespace

TEST(SuggestionFromPowerTest, FlatOrMissingPowerNeedsNoCut)
{
    const std::vector<double> flat(static_cast<size_t>(kLines), 1.0);
    const SSuggestion s = CSettingSuggester(Exact(flat)).Suggest();
    EXPECT_FALSE(s.setting.IsCut());
    EXPECT_NEAR(s.flatnessNowDb, 0.0f, 1e-4f);

    // Too few lines, a negative or a non-finite power: taken as silence, never a cut.
    SMeasuredPower shortPower = Exact(flat);
    shortPower.averaged.pop_back();
    SMeasuredPower negative = Exact(kRooms[0].Power());
    negative.averaged[40] = -1.0;
    SMeasuredPower blockNaN = Exact(kRooms[0].Power());
    blockNaN.blocks.assign(2, std::vector<float>(static_cast<size_t>(kLines), 1.0f));
    blockNaN.blocks[1][30] = std::nanf("");
    for (const SMeasuredPower* p : {&shortPower, &negative, &blockNaN})
    {
        const SSuggestion none = CSettingSuggester(*p).Suggest();
        EXPECT_FALSE(none.setting.IsCut());
        EXPECT_EQ(none.flatnessNowDb, 0.0f);
        EXPECT_EQ(none.flatnessPredictedDb, 0.0f);
    }
}

// Without noise the curve made from power is the measured one, and the prediction is that curve
// with the cut's expected power in it.
TEST(SuggestionFromPowerTest, PredictionFollowsTheExpectedCutThroughTheChain)
{
    const std::vector<double> room = kRooms[0].Power();
    const CSettingSuggester suggester(Exact(room));
    const SKnobSetting setting{80, 4, 4};
    const std::vector<double> ratios = CExpectedCutPower::AmplitudeRatios(80, 4, 4, kLines);
    std::vector<double> amplitude(static_cast<size_t>(kLines));
    std::vector<double> withCut(static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
    {
        amplitude[static_cast<size_t>(i)] = std::sqrt(room[static_cast<size_t>(i)]);
        withCut[static_cast<size_t>(i)] = amplitude[static_cast<size_t>(i)] * ratios[static_cast<size_t>(i)];
    }
    std::vector<double> before(static_cast<size_t>(kLines));
    std::vector<double> after(static_cast<size_t>(kLines));
    CPowerCurve::Curve(amplitude.data(), before.data());
    CPowerCurve::Curve(withCut.data(), after.data());

    std::vector<float> hz;
    for (int i = 8; i <= 185; i += 7)
        hz.push_back(static_cast<float>(i * kLineHz));
    std::vector<float> measured(hz.size()), cut(hz.size()), predicted(hz.size()), added(hz.size());
    suggester.Curves(setting, hz.data(), static_cast<int>(hz.size()), measured.data(), cut.data(), predicted.data());
    suggester.CutAsMeasured(setting, hz.data(), static_cast<int>(hz.size()), added.data());
    for (size_t k = 0; k < hz.size(); ++k)
    {
        const size_t line = static_cast<size_t>(8 + 7 * static_cast<int>(k));
        EXPECT_NEAR(measured[k], before[line], 1e-5) << hz[k];
        EXPECT_NEAR(predicted[k], after[line], 1e-5) << hz[k];
        EXPECT_NEAR(added[k], after[line] - before[line], 1e-5) << hz[k];
    }
    // A narrow cut measures shallower than the filter: the predicted dip is not the cut's depth.
    const size_t at80 = static_cast<size_t>(std::lround(80.0 / kLineHz));
    EXPECT_GT(after[at80] - before[at80], -10.5 / 20.0 + 0.05);
    EXPECT_LT(after[at80] - before[at80], -1.0 / 20.0);
}

// Ten measurements of the same room: each suggests a cut at the room's peak that, judged on the
// room itself, is worth turning the knobs for. How often they agree is printed: the measurement's
// own noise (ten blocks) decides between settings that score alike.
TEST(SuggestionFromPowerTest, NoisyMeasurementsOfARoomSuggestCutsAtItsPeak)
{
    std::mt19937 random(2024);
    for (const Room& room : kRooms)
    {
        const std::vector<double> power = room.Power();
        const CSettingSuggester truth(Exact(power));
        const SSuggestion ideal = truth.Suggest();
        ASSERT_TRUE(ideal.setting.IsCut()) << room.name;

        std::map<std::string, int> seen;
        int cuts = 0;
        for (int run = 0; run < 10; ++run)
        {
            const SSuggestion s = CSettingSuggester(Measure(power, random)).Suggest();
            ++seen[Name(s.setting)];
            if (!s.setting.IsCut())
                continue;
            ++cuts;
            EXPECT_LT(std::fabs(std::log2(s.setting.frequencyHz / room.centreHz)), 1.0 / 3.0) << room.name << ": " << Name(s.setting);
            EXPECT_LE(truth.FlatnessDb(s.setting), ideal.flatnessNowDb - CSettingSuggester::kWorthwhileDb)
                << room.name << ": " << Name(s.setting);
        }
        EXPECT_GE(cuts, 8) << room.name;
        std::ostringstream all;
        for (const auto& entry : seen)
            all << entry.first << " x" << entry.second << "; ";
        std::printf("%s (best on the room itself %s): %s\n", room.name, Name(ideal.setting).c_str(), all.str().c_str());
    }
}

// Among candidates the blocks cannot tell apart the gentlest wins; with blocks that agree
// exactly there is no uncertainty, so the best one wins.
TEST(SuggestionFromPowerTest, UncertaintyComesFromTheBlocks)
{
    const std::vector<double> power = kRooms[0].Power();
    SMeasuredPower same = Exact(power);
    same.blocks.assign(4, std::vector<float>(power.begin(), power.end()));
    const SSuggestion fromSame = CSettingSuggester(same).Suggest();
    const SSuggestion exact = CSettingSuggester(Exact(power)).Suggest();
    EXPECT_EQ(Name(fromSame.setting), Name(exact.setting));

    std::mt19937 random(5);
    const SMeasuredPower noisy = Measure(power, random);
    const CSettingSuggester suggester(noisy);
    const SSuggestion s = suggester.Suggest();
    ASSERT_TRUE(s.setting.IsCut());
    // Nothing gentler than the choice is better than it by more than the blocks' spread allows:
    // a shallower setting that scores as well would have been chosen.
    SMeasuredPower withoutBlocks = noisy;
    withoutBlocks.blocks.clear();
    const SSuggestion sharp = CSettingSuggester(withoutBlocks).Suggest();
    EXPECT_LE(s.setting.depthPosition, sharp.setting.depthPosition);
    EXPECT_NEAR(s.flatnessPredictedDb, suggester.FlatnessDb(s.setting), 1e-6f);
}

// Measured again and again, a room keeps the suggestion its first measurement gave, where a
// fresh choice each time follows the noise between settings the measurement cannot tell apart;
// what is kept is as good on the room itself as the fresh choices, and a first choice the noise
// favoured gives way once the measurements together tell it lags.
TEST(SuggestionFromPowerTest, MeasuringTheSameRoomAgainKeepsTheSuggestion)
{
    const int kSeries = 20;
    const int kRuns = 10;
    for (const Room& room : kRooms)
    {
        SCOPED_TRACE(room.name);
        const std::vector<double> power = room.Power();
        const CSettingSuggester truth(Exact(power));
        const float ideal = truth.FlatnessDb(truth.Suggest().bestScoring);
        int steadyFresh = 0;
        int steadyKept = 0;
        double lagFresh = 0.0;
        double lagKept = 0.0;
        double worstFirstLag = 0.0;
        double worstLastLag = 0.0;
        for (int series = 0; series < kSeries; ++series)
        {
            std::mt19937 random(static_cast<unsigned>(1000 + series));
            std::map<std::string, int> fresh;
            std::map<std::string, int> kept;
            CSuggestionMemory memory;
            SSuggestion last;
            for (int run = 0; run < kRuns; ++run)
            {
                const SMeasuredPower measured = Measure(power, random);
                const CSettingSuggester suggester(measured);
                const SSuggestion now = suggester.Suggest();
                last = memory.Next(measured, suggester);
                if (run == 0)
                    worstFirstLag = std::max(worstFirstLag, static_cast<double>(truth.FlatnessDb(last.setting) - ideal));
                ++fresh[Name(now.setting)];
                ++kept[Name(last.setting)];
                lagFresh += static_cast<double>(truth.FlatnessDb(now.setting) - ideal);
                lagKept += static_cast<double>(truth.FlatnessDb(last.setting) - ideal);
            }
            auto mostOften = [](const std::map<std::string, int>& seen) {
                int most = 0;
                for (const auto& entry : seen)
                    most = std::max(most, entry.second);
                return most;
            };
            steadyFresh += mostOften(fresh) >= 9 ? 1 : 0;
            steadyKept += mostOften(kept) >= 9 ? 1 : 0;
            worstLastLag = std::max(worstLastLag, static_cast<double>(truth.FlatnessDb(last.setting) - ideal));
        }
        lagFresh /= kSeries * kRuns;
        lagKept /= kSeries * kRuns;
        std::printf("%s: the same setting 9 times in 10 in %d of %d series (fresh each time: %d); mean lag on the room "
                    "itself %.2f dB (fresh: %.2f dB); worst lag of a first choice %.2f dB, of a tenth %.2f dB\n",
                    room.name, steadyKept, kSeries, steadyFresh, lagKept, lagFresh, worstFirstLag, worstLastLag);
        EXPECT_GE(steadyKept, kSeries * 2 / 3);
        EXPECT_GT(steadyKept, steadyFresh);
        // Keeping may hold on to a setting a little worse than a lucky fresh choice, but by far
        // less than the 0.3 dB a user could tell.
        EXPECT_LE(lagKept, lagFresh + 0.05);
    }
}

// An earlier suggestion stands only where the measurement cannot tell it from the best: a room
// that changed gets its own answer, and "no cut" never holds back a cut that is worth making.
TEST(SuggestionFromPowerTest, AnEarlierSuggestionGivesWayToAChangedRoom)
{
    const std::vector<double> narrow = kRooms[0].Power();
    const std::vector<double> broad = kRooms[1].Power();
    const std::vector<double> flat(narrow.size(), 1.0);
    std::mt19937 random(77);
    const SMeasuredPower narrowMeasured = Measure(narrow, random);
    const SMeasuredPower broadMeasured = Measure(broad, random);
    const SMeasuredPower flatMeasured = Measure(flat, random);
    // A bell so mild that the gentlest cut gains nothing worth the knobs, and one where the cut
    // that flattens it gains about the rule's 0.5 dB, so the noise decides whether it passes.
    const SMeasuredPower mildMeasured = Measure(Room{"mild", 80.0, 2.0, 0.25}.Power(), random);
    const SMeasuredPower marginalMeasured = Measure(Room{"marginal", 80.0, 4.0, 0.25}.Power(), random);
    const SKnobSetting gentlest{80, 6, 1};
    const SKnobSetting marginalCut{80, 6, 2};
    ASSERT_FALSE(CSettingSuggester(marginalMeasured).Suggest().setting.IsCut());
    const SKnobSetting narrowChoice = CSettingSuggester(narrowMeasured).Suggest().setting;
    const SKnobSetting broadChoice = CSettingSuggester(broadMeasured).Suggest().setting;
    ASSERT_TRUE(narrowChoice.IsCut());
    ASSERT_TRUE(broadChoice.IsCut());
    ASSERT_NE(Name(narrowChoice), Name(broadChoice));

    struct Case
    {
        const char* what;
        const SMeasuredPower& measured;
        SKnobSetting earlier;
        std::string expected;
        bool kept;
    };
    const Case cases[] = {
        {"the same room", narrowMeasured, narrowChoice, Name(narrowChoice), true},
        {"another peak", broadMeasured, narrowChoice, Name(broadChoice), false},
        {"a peak where there was none", narrowMeasured, SKnobSetting{}, Name(narrowChoice), false},
        {"the peak gone", flatMeasured, narrowChoice, "no cut", false},
        {"a cut that gains too little", mildMeasured, gentlest, "no cut", false},
        {"a cut that may gain enough", marginalMeasured, marginalCut, Name(marginalCut), true},
    };
    for (const Case& c : cases)
    {
        const SSuggestion s = CSettingSuggester(c.measured).SuggestKeeping(c.earlier);
        EXPECT_EQ(Name(s.setting), c.expected) << c.what;
        EXPECT_EQ(s.keptEarlier, c.kept) << c.what;
    }

    // From a curve there is no uncertainty to weigh, so nothing but the fresh choice.
    std::vector<float> curve(16384, 0.0f);
    const CSettingSuggester fromCurve(curve.data(), static_cast<int>(curve.size()), static_cast<float>(kLineHz));
    EXPECT_EQ(Name(fromCurve.SuggestKeeping(narrowChoice).setting), "no cut");
}

// A first measurement that the noise pushed towards a poorer setting: one measurement after it
// is each as unsure as the first and keeps it, but the measurements of the same room together
// tell it lags, and the suggestion moves to the room's own best and stays there. The first
// measurement here is of the bell a little higher up, standing in for such noise.
TEST(SuggestionFromPowerTest, APoorFirstChoiceGivesWayOnceTheMeasurementsTogetherTellIt)
{
    const Room room = kRooms[1];
    const std::vector<double> power = room.Power();
    const CSettingSuggester truth(Exact(power));
    const float ideal = truth.FlatnessDb(truth.Suggest().bestScoring);
    std::mt19937 random(21);
    const SMeasuredPower misled = Measure(Room{"higher", kMisledHz, room.gainDb, room.octaves}.Power(), random);

    CSuggestionMemory memory;
    const SSuggestion first = memory.Next(misled);
    ASSERT_TRUE(first.setting.IsCut());
    const double firstLag = static_cast<double>(truth.FlatnessDb(first.setting) - ideal);
    ASSERT_GT(firstLag, 0.3) << Name(first.setting);

    SKnobSetting chained = first.setting;   // one measurement at a time judging it, as before
    int keptByOneAlone = 0;
    bool gaveWay = false;
    SSuggestion last = first;
    for (int run = 1; run < 10; ++run)
    {
        const SMeasuredPower measured = Measure(power, random);
        const SSuggestion alone = CSettingSuggester(measured).SuggestKeeping(chained);
        keptByOneAlone += alone.keptEarlier && Name(alone.setting) == Name(first.setting) ? 1 : 0;
        chained = alone.setting;
        last = memory.Next(measured);
        gaveWay = gaveWay || last.gaveWay;
    }
    std::printf("first %s (lags %.2f dB); one measurement alone kept it %d times of 9; with the pool: %s (lags %.2f dB)\n",
                Name(first.setting).c_str(), firstLag, keptByOneAlone, Name(last.setting).c_str(),
                static_cast<double>(truth.FlatnessDb(last.setting) - ideal));
    EXPECT_GE(keptByOneAlone, 5);   // the fault this guards against
    EXPECT_TRUE(gaveWay);
    EXPECT_LE(truth.FlatnessDb(last.setting) - ideal, 0.1f) << Name(last.setting);

    // The knobs turned: the next measurement chooses afresh, and only the measurements after it
    // will judge its choice.
    memory.Forget();
    const SSuggestion afresh = memory.Next(Measure(power, random));
    EXPECT_FALSE(afresh.keptEarlier);
    EXPECT_EQ(afresh.measurementsJudged, 1);
    EXPECT_EQ(memory.Pooled(), 0u);
}

// Three microphone positions around the listening spot: the room's peak at 80 Hz, a little
// higher or lower at each, and at one position only a strong peak of its own at 160 Hz. That
// position alone calls for a cut at its own peak; the area calls for the room's, because the
// mean over the positions is what a listener who moves hears.
TEST(SuggestionFromPowerTest, TheListeningAreaIsJudgedByAllItsPositions)
{
    auto roomAt = [](double peakDb, bool ownPeak) {
        std::vector<double> p = Room{"", 80.0, peakDb, 0.25}.Power();
        if (ownPeak)
        {
            const std::vector<double> own = Room{"", 160.0, 12.0, 0.2}.Power();
            for (size_t i = 0; i < p.size(); ++i)
                p[i] *= own[i];
        }
        return p;
    };
    std::mt19937 random(31);
    const std::vector<SMeasuredPower> positions = {Measure(roomAt(8.0, false), random), Measure(roomAt(6.0, true), random),
                                                   Measure(roomAt(10.0, false), random)};

    const SSuggestion alone = CSettingSuggester(positions[1]).Suggest();
    ASSERT_TRUE(alone.setting.IsCut());
    ASSERT_LT(std::fabs(std::log2(alone.setting.frequencyHz / 160.0)), 1.0 / 6.0)
        << "the fixture's one position is to call for its own peak: " << Name(alone.setting);

    const CSettingSuggester area(positions);
    const SSuggestion s = area.Suggest();
    ASSERT_TRUE(s.setting.IsCut());
    EXPECT_LT(std::fabs(std::log2(s.setting.frequencyHz / 80.0)), 1.0 / 6.0) << Name(s.setting);
    std::printf("alone %s, area %s: %.2f -> %.2f dB, worst position %.2f -> %.2f dB\n", Name(alone.setting).c_str(),
                Name(s.setting).c_str(), s.flatnessNowDb, s.flatnessPredictedDb, s.worstPositionNowDb, s.worstPositionPredictedDb);
    EXPECT_EQ(s.positions, 3);
    EXPECT_LT(area.FlatnessDb(s.setting), area.FlatnessDb(alone.setting)) << "the area does better with its own choice";

    // The flatnesses are the positions' mean; the worst position is told beside it.
    double now = 0.0;
    double predicted = 0.0;
    float worstNow = 0.0f;
    float worstPredicted = 0.0f;
    for (const SMeasuredPower& p : positions)
    {
        const CSettingSuggester one(p);
        now += one.FlatnessDb({}) / 3.0;
        predicted += one.FlatnessDb(s.setting) / 3.0;
        worstNow = std::max(worstNow, one.FlatnessDb({}));
        worstPredicted = std::max(worstPredicted, one.FlatnessDb(s.setting));
    }
    EXPECT_NEAR(s.flatnessNowDb, now, 1e-4);
    EXPECT_NEAR(s.flatnessPredictedDb, predicted, 1e-4);
    EXPECT_FLOAT_EQ(s.worstPositionNowDb, worstNow);
    EXPECT_FLOAT_EQ(s.worstPositionPredictedDb, worstPredicted);

    // One position is the single measurement itself.
    const SSuggestion single = CSettingSuggester(positions[0]).Suggest();
    const SSuggestion listed = CSettingSuggester(std::vector<SMeasuredPower>{positions[0]}).Suggest();
    EXPECT_EQ(Name(listed.setting), Name(single.setting));
    EXPECT_EQ(listed.flatnessPredictedDb, single.flatnessPredictedDb);
    EXPECT_EQ(listed.positions, 1);
    EXPECT_EQ(listed.worstPositionPredictedDb, single.flatnessPredictedDb);
}

// The area's curve is the chain applied to the positions' mean power; beside it, line by line,
// the lowest and highest position, and where they lie furthest apart.
TEST(SuggestionFromPowerTest, TheListeningAreaShowsItsPositionsSpread)
{
    std::vector<SMeasuredPower> positions;
    for (double peakDb : {6.0, 10.0, 8.0})
        positions.push_back(Exact(Room{"", 80.0, peakDb, 0.25}.Power()));
    const CListeningArea area(positions);
    const CListeningArea lowest({positions[0]});
    const CListeningArea highest({positions[1]});
    const CSettingSuggester suggester(positions);
    ASSERT_EQ(area.Positions(), 3);
    ASSERT_EQ(area.Curve().size(), lowest.Curve().size());

    const size_t at80 = static_cast<size_t>(std::lround(80.0 / kLineHz));
    EXPECT_DOUBLE_EQ(area.Lowest()[at80], lowest.Curve()[at80]);
    EXPECT_DOUBLE_EQ(area.Highest()[at80], highest.Curve()[at80]);
    EXPECT_GT(area.Curve()[at80], area.Lowest()[at80]);
    EXPECT_LT(area.Curve()[at80], area.Highest()[at80]);
    // The same curve the suggestion is worked out from.
    const float hz = static_cast<float>(at80 * kLineHz);
    float measured = 0.0f;
    suggester.Curves(SKnobSetting{}, &hz, 1, &measured, nullptr, nullptr);
    EXPECT_NEAR(area.Curve()[at80], static_cast<double>(measured), 1e-6);

    // The peaks' heights differ most at the peak.
    EXPECT_NEAR(area.LargestSpreadHz(), 80.0, 80.0 * 0.1);
    EXPECT_NEAR(area.LargestSpreadDb(), 20.0 * (highest.Curve()[at80] - lowest.Curve()[at80]), 0.5);
    EXPECT_GT(area.LargestSpreadDb(), 2.0);

    // One position has no spread; a missing one counts as silence, not as a crash.
    const CListeningArea one({positions[0]});
    EXPECT_EQ(one.LargestSpreadDb(), 0.0);
    EXPECT_EQ(one.Lowest(), one.Highest());
    EXPECT_EQ(CListeningArea({}).Positions(), 1);
    EXPECT_EQ(CListeningArea({positions[0], SMeasuredPower{}}).Positions(), 2);
}
