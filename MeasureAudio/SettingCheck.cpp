#include "SettingCheck.h"

#include "ExpectedCutPower.h"
#include "FlatnessGrid.h"
#include "PowerCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kPoints = CFlatnessGrid::kPoints;
constexpr int kNoCut = -1;
// Candidates this close to the best match, at most this many of the closest, get their
// uncertainty worked out: on two measurements of a flat room hundreds of settings match within
// the noise, and each costs a pass over every block.
constexpr float kShortlistDb = 1.0f;
constexpr size_t kShortlist = 48;

struct SGrid
{
    double values[kPoints];
};

std::vector<double> Amplitudes(const std::vector<double>& power)
{
    std::vector<double> a(power.size());
    for (size_t i = 0; i < power.size(); ++i)
        a[i] = std::sqrt(std::max(power[i], 0.0));
    return a;
}

// The amplitudes with one block left out of the mean, on the lines the grid's windows read.
std::vector<double> LeftOut(const SMeasuredPower& power, size_t block)
{
    std::vector<double> a(power.averaged.size(), 0.0);
    const double n = static_cast<double>(power.blocks.size());
    const int from = CPowerCurve::WindowLow(CFlatnessGrid::FirstLine());
    const int to = CPowerCurve::WindowHigh(CFlatnessGrid::LastLine());
    for (int j = from; j <= to; ++j)
    {
        const double rest = (n * power.averaged[static_cast<size_t>(j)] -
                             static_cast<double>(power.blocks[block][static_cast<size_t>(j)])) / (n - 1.0);
        a[static_cast<size_t>(j)] = std::sqrt(std::max(rest, 0.0));
    }
    return a;
}

const double* RatiosOf(int candidate)
{
    return candidate == kNoCut ? nullptr : CExpectedCutPower::TableRow(candidate);
}

SKnobSetting SettingOf(int candidate)
{
    if (candidate == kNoCut)
        return {};
    return {CSettingSuggester::kMarkedFrequencies[candidate / 36], candidate / 6 % 6 + 1, candidate % 6 + 1};
}

// What is left when the prediction from `before` with a candidate's cut is taken from `after`:
// the standard deviation of the difference over the grid, in dB.
class CMismatch
{
public:
    float operator()(const std::vector<double>& before, const SGrid& after, int candidate)
    {
        SGrid predicted;
        CFlatnessGrid::FromPower(before.data(), RatiosOf(candidate), scratch, predicted.values);
        for (int k = 0; k < kPoints; ++k)
            predicted.values[k] = after.values[k] - predicted.values[k];
        const float d = CFlatnessGrid::DeviationDb(predicted.values);
        return std::isfinite(d) ? d : std::numeric_limits<float>::infinity();
    }

    float Flatness(const std::vector<double>& amplitude, int candidate)
    {
        SGrid grid;
        CFlatnessGrid::FromPower(amplitude.data(), RatiosOf(candidate), scratch, grid.values);
        return CFlatnessGrid::DeviationDb(grid.values);
    }

    SGrid GridOf(const std::vector<double>& amplitude)
    {
        SGrid grid;
        CFlatnessGrid::FromPower(amplitude.data(), nullptr, scratch, grid.values);
        return grid;
    }

private:
    std::vector<double> scratch;
};

// Jackknife variance of a statistic of two independent samples: each sample's own, added.
double TwoSampleVariance(const std::vector<double>& withoutBefore, const std::vector<double>& withoutAfter)
{
    double variance = 0.0;
    for (const std::vector<double>* replicates : {&withoutBefore, &withoutAfter})
    {
        const double n = static_cast<double>(replicates->size());
        if (n < 2.0)
            continue;
        double mean = 0.0;
        for (double x : *replicates)
            mean += x;
        mean /= n;
        double squares = 0.0;
        for (double x : *replicates)
            squares += (x - mean) * (x - mean);
        variance += (n - 1.0) / n * squares;
    }
    return std::isfinite(variance) ? variance : 0.0;
}
} // namespace

SSettingCheck CSettingCheck::Check(const SMeasuredPower& before, const SMeasuredPower& after, const SKnobSetting& suggested)
{
    return Check(before, after, suggested, SRule());
}

SSettingCheck CSettingCheck::Check(const SMeasuredPower& before, const SMeasuredPower& after, const SKnobSetting& suggested,
                                   const SRule& rule)
{
    SSettingCheck check;
    check.suggested = suggested;
    if (!before.IsComplete() || !after.IsComplete())
        return check;

    CMismatch mismatch;
    const std::vector<double> beforeAmplitude = Amplitudes(before.averaged);
    const std::vector<double> afterAmplitude = Amplitudes(after.averaged);
    const SGrid afterGrid = mismatch.GridOf(afterAmplitude);
    const int suggestedRow =
        suggested.IsCut() ? CExpectedCutPower::RowOf(suggested.frequencyHz, suggested.qPosition, suggested.depthPosition)
                          : kNoCut;
    check.flatnessBeforeDb = mismatch.Flatness(beforeAmplitude, kNoCut);
    check.flatnessAfterDb = mismatch.Flatness(afterAmplitude, kNoCut);
    check.flatnessPredictedDb = mismatch.Flatness(beforeAmplitude, suggestedRow);
    if (!std::isfinite(check.flatnessBeforeDb) || !std::isfinite(check.flatnessAfterDb))
    {
        check = SSettingCheck();
        check.suggested = suggested;
        return check;
    }

    // Every setting and no cut.
    std::vector<float> scores(static_cast<size_t>(CExpectedCutPower::kRows) + 1);
    auto score = [&](int candidate) -> float& { return scores[static_cast<size_t>(candidate + 1)]; };
    int best = kNoCut;
    for (int c = kNoCut; c < CExpectedCutPower::kRows; ++c)
    {
        score(c) = mismatch(beforeAmplitude, afterGrid, c);
        if (score(c) < score(best))
            best = c;
    }

    // The closest matches (at most kShortlist of them), the suggestion and no cut.
    std::vector<int> order;
    for (int c = 0; c < CExpectedCutPower::kRows; ++c)
        if (score(c) <= score(best) + kShortlistDb)
            order.push_back(c);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return score(a) < score(b) || (score(a) == score(b) && a < b); });
    if (order.size() > kShortlist)
        order.resize(kShortlist);
    std::vector<int> shortlist = {kNoCut};
    if (suggestedRow != kNoCut && std::find(order.begin(), order.end(), suggestedRow) == order.end())
        shortlist.push_back(suggestedRow);
    shortlist.insert(shortlist.end(), order.begin(), order.end());

    // Each block of either measurement left out in turn.
    std::vector<std::vector<double>> differencesWithoutBefore(shortlist.size());
    std::vector<std::vector<double>> differencesWithoutAfter(shortlist.size());
    std::vector<double> offWithoutBefore;
    std::vector<double> offWithoutAfter;
    if (before.blocks.size() >= 2)
        for (size_t b = 0; b < before.blocks.size(); ++b)
        {
            const std::vector<double> amplitude = LeftOut(before, b);
            const float least = mismatch(amplitude, afterGrid, best);
            for (size_t i = 0; i < shortlist.size(); ++i)
                differencesWithoutBefore[i].push_back(static_cast<double>(mismatch(amplitude, afterGrid, shortlist[i]) - least));
            offWithoutBefore.push_back(static_cast<double>(check.flatnessAfterDb - mismatch.Flatness(amplitude, suggestedRow)));
        }
    if (after.blocks.size() >= 2)
        for (size_t b = 0; b < after.blocks.size(); ++b)
        {
            const std::vector<double> amplitude = LeftOut(after, b);
            const SGrid grid = mismatch.GridOf(amplitude);
            const float least = mismatch(beforeAmplitude, grid, best);
            for (size_t i = 0; i < shortlist.size(); ++i)
                differencesWithoutAfter[i].push_back(static_cast<double>(mismatch(beforeAmplitude, grid, shortlist[i]) - least));
            offWithoutAfter.push_back(static_cast<double>(mismatch.Flatness(amplitude, kNoCut) - check.flatnessPredictedDb));
        }

    // Among the settings the measurements cannot tell apart: the suggested one, else no cut, else
    // the one that differs from the suggestion in the fewest knobs (then the best match), so that
    // the user is sent to the knob that is really off.
    auto knobsOff = [&](int candidate) {
        const SKnobSetting s = SettingOf(candidate);
        return (s.frequencyHz != suggested.frequencyHz ? 1 : 0) + (s.qPosition != suggested.qPosition ? 1 : 0) +
               (s.depthPosition != suggested.depthPosition ? 1 : 0);
    };
    bool suggestedTies = false;
    bool noCutTies = false;
    int nearest = best;
    for (size_t i = 0; i < shortlist.size(); ++i)
    {
        const double u = std::sqrt(TwoSampleVariance(differencesWithoutBefore[i], differencesWithoutAfter[i]));
        const bool ties = static_cast<double>(score(shortlist[i]) - score(best)) <=
                          std::max(rule.tieStandardErrors * u, static_cast<double>(rule.leastTieDb));
        if (!ties)
            continue;
        suggestedTies = suggestedTies || (shortlist[i] == suggestedRow && suggestedRow != kNoCut);
        noCutTies = noCutTies || shortlist[i] == kNoCut;
        if (shortlist[i] != kNoCut &&
            (knobsOff(shortlist[i]) < knobsOff(nearest) ||
             (knobsOff(shortlist[i]) == knobsOff(nearest) && score(shortlist[i]) < score(nearest))))
            nearest = shortlist[i];
    }

    // When the change cannot tell the suggested cut from none (a narrow cut low down barely shows
    // through the smoothing), the flatness decides: whichever it came out nearer, the prediction
    // or where it was. Else a filter left off could pass for the suggestion.
    const float offPrediction = std::fabs(check.flatnessAfterDb - check.flatnessPredictedDb);
    const bool nearerPrediction = offPrediction < std::fabs(check.flatnessAfterDb - check.flatnessBeforeDb);
    int looksLike = suggestedTies ? suggestedRow : (noCutTies ? kNoCut : nearest);
    if (suggestedTies && noCutTies && !nearerPrediction)
        looksLike = kNoCut;
    check.looksLike = SettingOf(looksLike);
    check.marginDb = std::max(
        static_cast<float>(rule.marginStandardErrors * std::sqrt(TwoSampleVariance(offWithoutBefore, offWithoutAfter))),
        rule.leastMarginDb);
    if (looksLike == kNoCut)
        check.outcome = SSettingCheck::EOutcome::eNoChange;
    else if (looksLike != suggestedRow)
        check.outcome = SSettingCheck::EOutcome::eOtherSetting;
    else if (offPrediction <= check.marginDb)
        check.outcome = SSettingCheck::EOutcome::eWorks;
    else
        check.outcome = SSettingCheck::EOutcome::eDiffers;
    return check;
}
