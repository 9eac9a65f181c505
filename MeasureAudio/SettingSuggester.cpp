#include "SettingSuggester.h"

#include "EqCurveCalculator.h"
#include "ExpectedCutPower.h"
#include "FlatnessGrid.h"
#include "MeasurementGrid.h"
#include "PowerCurve.h"
#include "TamselEqKnobMaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

const int (&CSettingSuggester::kMarkedFrequencies)[32] = TamselEqKnobMaps::kMarkedFrequencies;
static_assert(CSettingSuggester::kGridPoints == CFlatnessGrid::kPoints, "one grid for flatness");

// The cut of every setting as a measurement shows it, on the grid, for one line spacing.
struct CSettingSuggester::SCutTable
{
    float spacing = 0.0f;
    std::vector<double> grid;   // kSettings rows of kGridPoints values, dB / 20
    std::vector<double> sums;   // per setting: sum of its row
    std::vector<double> sumSquares;
};

namespace
{
// Edges of the third-octave window of the measurement's smoothing, as factors of the line's
// frequency; a line lies inside when strictly between them.
const float kWindowLower = SMeasurementGrid::kThirdOctaveLower;
const float kWindowUpper = SMeasurementGrid::kThirdOctaveUpper;

const std::array<float, CSettingSuggester::kGridPoints>& GridHz()
{
    static const std::array<float, CSettingSuggester::kGridPoints> grid = [] {
        std::array<float, CSettingSuggester::kGridPoints> hz{};
        std::copy(CFlatnessGrid::Hz(), CFlatnessGrid::Hz() + CSettingSuggester::kGridPoints, hz.begin());
        return hz;
    }();
    return grid;
}

int ClampPosition(int position)
{
    return std::min(std::max(position, 1), CSettingSuggester::kPositions);
}

// Lines 0 .. lines-1 of the cut of one setting as the measurement's chain would show it:
// the filter's magnitude on each line, averaged over the line's third-octave window with the
// line itself counted twice (as the measurement smooths), then log10.
std::vector<double> SmoothedCutLines(const SKnobSetting& setting, int lines, float spacing)
{
    std::vector<double> result(static_cast<size_t>(std::max(lines, 0)), 0.0);
    if (!setting.IsCut() || lines < 2)
        return result;
    const EqCurveCalculator::Prototype prototype =
        EqCurveCalculator::PrototypeFor(ClampPosition(setting.qPosition), ClampPosition(setting.depthPosition));
    const float centre = static_cast<float>(setting.frequencyHz);

    // The windows of the last lines reach about an eighth beyond them.
    const int reach = static_cast<int>(static_cast<float>(lines) * kWindowUpper) + 2;
    std::vector<double> prefix(static_cast<size_t>(reach) + 1, 0.0);
    for (int j = 1; j < reach; ++j)
    {
        const float w = (static_cast<float>(j) * spacing) / centre;
        prefix[static_cast<size_t>(j) + 1] = prefix[static_cast<size_t>(j)] +
                                             std::sqrt(static_cast<double>(prototype.PowerRatio(w)));
    }
    auto magnitude = [&](int j) { return prefix[static_cast<size_t>(j) + 1] - prefix[static_cast<size_t>(j)]; };

    int low = 1;
    int high = 1;
    for (int i = 1; i < lines; ++i)
    {
        const float f = static_cast<float>(i) * spacing;
        const float lowEdge = f * kWindowLower;
        const float highEdge = f * kWindowUpper;
        while (low < i && !(static_cast<float>(low) * spacing > lowEdge))
            ++low;
        high = std::max(high, i);
        while (high + 1 < reach && static_cast<float>(high + 1) * spacing < highEdge)
            ++high;
        const double sum = prefix[static_cast<size_t>(high) + 1] - prefix[static_cast<size_t>(low)] + magnitude(i);
        const double n = static_cast<double>(high - low + 2);
        result[static_cast<size_t>(i)] = std::log10(sum / n);
    }
    return result;
}

// Linear interpolation between lines; below line 1 and beyond the last line the end value.
template <typename Value>
double InterpolateLines(const Value* lines, int count, float spacing, float hz)
{
    if (count < 2)
        return 0.0;
    const double x = static_cast<double>(hz) / static_cast<double>(spacing);
    if (!(x > 1.0))
        return static_cast<double>(lines[1]);
    if (x >= static_cast<double>(count - 1))
        return static_cast<double>(lines[count - 1]);
    const int i = static_cast<int>(x);
    const double t = x - static_cast<double>(i);
    const double a = static_cast<double>(lines[i]);
    if (t == 0.0)
        return a;
    return a + (static_cast<double>(lines[i + 1]) - a) * t;
}

// Lines the grid needs: the interpolation reaches one line beyond 280 Hz.
int GridLines(float spacing)
{
    return static_cast<int>(CSettingSuggester::kBandHighHz / spacing) + 3;
}

std::shared_ptr<const CSettingSuggester::SCutTable> BuildTable(float spacing)
{
    auto table = std::make_shared<CSettingSuggester::SCutTable>();
    table->spacing = spacing;
    table->grid.resize(static_cast<size_t>(CSettingSuggester::kSettings) * CSettingSuggester::kGridPoints);
    table->sums.resize(CSettingSuggester::kSettings);
    table->sumSquares.resize(CSettingSuggester::kSettings);
    const int lines = GridLines(spacing);
    const auto& gridHz = GridHz();
    int index = 0;
    for (int frequencyHz : CSettingSuggester::kMarkedFrequencies)
        for (int q = 1; q <= CSettingSuggester::kPositions; ++q)
            for (int depth = 1; depth <= CSettingSuggester::kPositions; ++depth, ++index)
            {
                const std::vector<double> cut = SmoothedCutLines({frequencyHz, q, depth}, lines, spacing);
                double* row = table->grid.data() + static_cast<size_t>(index) * CSettingSuggester::kGridPoints;
                double sum = 0.0;
                double sumSquares = 0.0;
                for (int k = 0; k < CSettingSuggester::kGridPoints; ++k)
                {
                    row[k] = InterpolateLines(cut.data(), lines, spacing, gridHz[static_cast<size_t>(k)]);
                    sum += row[k];
                    sumSquares += row[k] * row[k];
                }
                table->sums[static_cast<size_t>(index)] = sum;
                table->sumSquares[static_cast<size_t>(index)] = sumSquares;
            }
    return table;
}

// Built once per line spacing: every measurement of the program uses the same one.
std::shared_ptr<const CSettingSuggester::SCutTable> TableFor(float spacing)
{
    static std::mutex lock;
    static std::shared_ptr<const CSettingSuggester::SCutTable> last;
    const std::lock_guard<std::mutex> guard(lock);
    if (last == nullptr || last->spacing != spacing)
        last = BuildTable(spacing);
    return last;
}

// The setting of a table index.
SKnobSetting SettingAt(int index)
{
    const int positions = CSettingSuggester::kPositions;
    return {CSettingSuggester::kMarkedFrequencies[index / (positions * positions)], (index / positions) % positions + 1,
            index % positions + 1};
}

// Population standard deviation in dB of values in dB / 20, from their sums.
float DeviationDb(double sum, double sumSquares, int n)
{
    const double mean = sum / n;
    const double variance = std::max(sumSquares / n - mean * mean, 0.0);
    return static_cast<float>(20.0 * std::sqrt(variance));
}
} // namespace

CSettingSuggester::CSettingSuggester(const float* measured, int size, float lineSpacingHz)
    : m_spacing(lineSpacingHz > 0.0f && std::isfinite(lineSpacingHz) ? lineSpacingHz : 1.0f)
{
    if (measured != nullptr && size > 0)
        m_measured.assign(measured, measured + size);
    SampleMeasuredOnGrid();
    m_cuts = TableFor(m_spacing);
}

CSettingSuggester::CSettingSuggester(const SMeasuredPower& power)
    : CSettingSuggester(std::vector<SMeasuredPower>{power})
{
}

CSettingSuggester::CSettingSuggester(const std::vector<SMeasuredPower>& positions)
    : m_spacing(SMeasurementGrid::kLineSpacingHz), m_fromPower(true)
{
    const int lines = SMeasurementGrid::kPowerLines;
    const size_t count = std::max<size_t>(positions.size(), 1);
    std::vector<double> area(static_cast<size_t>(lines), 0.0);
    for (size_t p = 0; p < count; ++p)
    {
        SPosition position;
        if (p < positions.size() && positions[p].IsComplete())
            position.power = positions[p];
        else
            position.power.averaged.assign(static_cast<size_t>(lines), 0.0);
        position.amplitude.resize(static_cast<size_t>(lines));
        for (int i = 0; i < lines; ++i)
        {
            const double power = position.power.averaged[static_cast<size_t>(i)];
            position.amplitude[static_cast<size_t>(i)] = std::sqrt(power);
            area[static_cast<size_t>(i)] += power / static_cast<double>(count);
        }
        m_positions.push_back(std::move(position));
    }
    m_amplitude.resize(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i)
        m_amplitude[static_cast<size_t>(i)] = count == 1 ? m_positions[0].amplitude[static_cast<size_t>(i)]
                                                         : std::sqrt(area[static_cast<size_t>(i)]);

    // The measured curve as the measurement showed it, up to the last line the chain knows.
    std::vector<double> curve(static_cast<size_t>(lines));
    CPowerCurve::Curve(m_amplitude.data(), curve.data());
    m_measured.assign(curve.begin(), curve.begin() + CPowerCurve::LastLine() + 1);
    SampleMeasuredOnGrid();
    // The table of smoothed cuts serves only a suggester made from a curve.
}

CSettingSuggester::~CSettingSuggester() = default;

void CSettingSuggester::SampleMeasuredOnGrid()
{
    m_gridMeasured.resize(kGridPoints);
    for (int k = 0; k < kGridPoints; ++k)
    {
        const double value = MeasuredAt(GridHz()[static_cast<size_t>(k)]);
        m_gridMeasured[static_cast<size_t>(k)] = std::isfinite(value) ? value : 0.0;
        m_sum += m_gridMeasured[static_cast<size_t>(k)];
        m_sumSquares += m_gridMeasured[static_cast<size_t>(k)] * m_gridMeasured[static_cast<size_t>(k)];
    }
}

// Flatness (dB) on the grid of the curve the chain makes of `amplitude` times `ratios` (null:
// none); infinite when that curve is not finite. `scratch` holds 3 (kPowerLines + 1) values.
float CSettingSuggester::PowerScore(const double* amplitude, const double* ratios, std::vector<double>& scratch) const
{
    double grid[kGridPoints];
    CFlatnessGrid::FromPower(amplitude, ratios, scratch, grid);
    const float deviation = CFlatnessGrid::DeviationDb(grid);
    return std::isfinite(deviation) ? deviation : std::numeric_limits<float>::infinity();
}

std::vector<double> CSettingSuggester::PredictedFromPower(const SKnobSetting& setting) const
{
    const int lines = SMeasurementGrid::kPowerLines;
    std::vector<double> product = m_amplitude;
    if (setting.IsCut())
    {
        const std::vector<double> ratios = CExpectedCutPower::AmplitudeRatios(
            setting.frequencyHz, ClampPosition(setting.qPosition), ClampPosition(setting.depthPosition), lines);
        for (int i = 0; i < lines; ++i)
            product[static_cast<size_t>(i)] *= ratios[static_cast<size_t>(i)];
    }
    std::vector<double> curve(static_cast<size_t>(lines));
    CPowerCurve::Curve(product.data(), curve.data());
    curve.resize(static_cast<size_t>(CPowerCurve::LastLine()) + 1);
    return curve;
}

float CSettingSuggester::AreaScore(const double* ratios, std::vector<double>& scratch) const
{
    double sum = 0.0;
    for (const SPosition& position : m_positions)
        sum += static_cast<double>(PowerScore(position.amplitude.data(), ratios, scratch));
    return static_cast<float>(sum / static_cast<double>(m_positions.size()));
}

float CSettingSuggester::WorstPositionScore(const double* ratios, std::vector<double>& scratch) const
{
    float worst = 0.0f;
    for (const SPosition& position : m_positions)
        worst = std::max(worst, PowerScore(position.amplitude.data(), ratios, scratch));
    return worst;
}

float CSettingSuggester::PowerFlatness(const SKnobSetting& setting) const
{
    std::vector<double> scratch;
    if (!setting.IsCut())
        return AreaScore(nullptr, scratch);
    const int index = TableIndex(setting);
    if (index >= 0)
        return AreaScore(CExpectedCutPower::TableRow(index), scratch);
    const std::vector<double> ratios =
        CExpectedCutPower::AmplitudeRatios(setting.frequencyHz, ClampPosition(setting.qPosition),
                                           ClampPosition(setting.depthPosition), CExpectedCutPower::kTableLines);
    return AreaScore(ratios.data(), scratch);
}

SSuggestion CSettingSuggester::SuggestFromPower(const SKnobSetting* earlier, double keepUncertainties, double toleratedLagDb) const
{
    std::vector<double> scratch;
    SSuggestion suggestion;
    std::array<float, kSettings> scores{};
    suggestion.positions = static_cast<int>(m_positions.size());
    suggestion.flatnessNowDb = AreaScore(nullptr, scratch);
    suggestion.flatnessPredictedDb = suggestion.flatnessNowDb;
    if (!std::isfinite(suggestion.flatnessNowDb))
    {
        suggestion.flatnessNowDb = suggestion.flatnessPredictedDb = 0.0f;
        return suggestion;
    }
    suggestion.worstPositionNowDb = suggestion.worstPositionPredictedDb = WorstPositionScore(nullptr, scratch);
    // What is suggested, with its predicted flatness at the least flat position.
    auto suggest = [&](int index) {
        suggestion.setting = SettingAt(index);
        suggestion.flatnessPredictedDb = scores[static_cast<size_t>(index)];
        suggestion.worstPositionPredictedDb = WorstPositionScore(CExpectedCutPower::TableRow(index), scratch);
    };

    int best = 0;
    for (int i = 0; i < kSettings; ++i)
    {
        scores[static_cast<size_t>(i)] = AreaScore(CExpectedCutPower::TableRow(i), scratch);
        if (scores[static_cast<size_t>(i)] < scores[static_cast<size_t>(best)])
            best = i;
    }
    const float bestScore = scores[static_cast<size_t>(best)];
    const bool worthwhile = suggestion.flatnessNowDb - bestScore >= kWorthwhileDb;
    const int earlierIndex = earlier != nullptr && earlier->IsCut() ? TableIndex(*earlier) : -1;
    if (!worthwhile && earlierIndex < 0)
        return suggestion;

    // The candidates that could be as good as the best: worth turning knobs for, and close. An
    // earlier cut is weighed as well, and with it no cut, which its gain is measured from.
    constexpr int kNoCut = -1;
    std::vector<int> shortlist;
    for (int i = 0; worthwhile && i < kSettings; ++i)
        if (scores[static_cast<size_t>(i)] <= bestScore + kShortlistDb &&
            suggestion.flatnessNowDb - scores[static_cast<size_t>(i)] >= kWorthwhileDb)
            shortlist.push_back(i);
    if (earlierIndex >= 0 && std::find(shortlist.begin(), shortlist.end(), earlierIndex) == shortlist.end())
        shortlist.push_back(earlierIndex);
    if (earlierIndex >= 0)
        shortlist.push_back(kNoCut);
    auto row = [](int i) { return i == kNoCut ? nullptr : CExpectedCutPower::TableRow(i); };
    auto score = [&](int i) { return i == kNoCut ? suggestion.flatnessNowDb : scores[static_cast<size_t>(i)]; };

    // Jackknife over the blocks: each block of a position left out in turn gives another
    // estimate of every candidate's lead or lag on the best at that position; the spread of such
    // estimates is that position's uncertainty, and the mean over the positions has the root of
    // their summed squares over the count. lags[candidate][position][block].
    std::vector<std::vector<std::vector<double>>> lags(shortlist.size(), std::vector<std::vector<double>>(m_positions.size()));
    const int from = CPowerCurve::WindowLow(CFlatnessGrid::FirstLine());
    const int to = CPowerCurve::WindowHigh(CFlatnessGrid::LastLine());
    std::vector<double> leftOut(static_cast<size_t>(SMeasurementGrid::kPowerLines), 0.0);
    for (size_t p = 0; p < m_positions.size(); ++p)
    {
        const SMeasuredPower& power = m_positions[p].power;
        const size_t blocks = power.blocks.size();
        if (blocks < 2)
            continue;
        const double n = static_cast<double>(blocks);
        for (size_t b = 0; b < blocks; ++b)
        {
            for (int j = from; j <= to; ++j)
            {
                const double rest = (n * power.averaged[static_cast<size_t>(j)] -
                                     static_cast<double>(power.blocks[b][static_cast<size_t>(j)])) / (n - 1.0);
                leftOut[static_cast<size_t>(j)] = std::sqrt(std::max(rest, 0.0));
            }
            const float bestWithout = PowerScore(leftOut.data(), CExpectedCutPower::TableRow(best), scratch);
            for (size_t c = 0; c < shortlist.size(); ++c)
                lags[c][p].push_back(static_cast<double>(PowerScore(leftOut.data(), row(shortlist[c]), scratch) - bestWithout));
        }
    }
    // The jackknife uncertainty of the positions' mean of such estimates (one list per position,
    // one estimate per block left out); a position without blocks adds nothing.
    auto spread = [&](const std::vector<std::vector<double>>& perPosition) {
        double sumOfSquares = 0.0;
        for (const std::vector<double>& estimates : perPosition)
        {
            const double n = static_cast<double>(estimates.size());
            if (estimates.size() < 2)
                continue;
            double mean = 0.0;
            for (double d : estimates)
                mean += d;
            mean /= n;
            double squares = 0.0;
            for (double d : estimates)
                squares += (d - mean) * (d - mean);
            sumOfSquares += (n - 1.0) / n * squares;
        }
        const double u = std::sqrt(sumOfSquares) / static_cast<double>(perPosition.size());
        return std::isfinite(u) ? u : 0.0;
    };
    auto slot = [&](int i) {
        return static_cast<size_t>(std::find(shortlist.begin(), shortlist.end(), i) - shortlist.begin());
    };

    // Measuring the same room again should not change the answer by the noise alone: the cut
    // this speaker was last told stands while this measurement cannot tell it from the best, nor
    // tell that its gain falls short of the worthwhile one. (An earlier "no cut" has no such
    // standing: a peak that shows clearly enough to pass the rule is worth cutting.)
    if (earlierIndex >= 0)
    {
        auto withinNoise = [keepUncertainties](double amount, double uncertainty) {
            return amount <= std::max(keepUncertainties * uncertainty, static_cast<double>(kTieDb));
        };
        const auto& earlierLags = lags[slot(earlierIndex)];
        const auto& noCutLags = lags[slot(kNoCut)];
        std::vector<std::vector<double>> gains(earlierLags.size());
        for (size_t p = 0; p < gains.size(); ++p)
            for (size_t b = 0; b < earlierLags[p].size(); ++b)
                gains[p].push_back(noCutLags[p][b] - earlierLags[p][b]);
        if (withinNoise(static_cast<double>(score(earlierIndex) - bestScore) - toleratedLagDb, spread(earlierLags)) &&
            withinNoise(static_cast<double>(kWorthwhileDb - (suggestion.flatnessNowDb - score(earlierIndex))), spread(gains)))
        {
            suggest(earlierIndex);
            suggestion.bestScoring = SettingAt(best);
            suggestion.keptEarlier = true;
            return suggestion;
        }
        if (!worthwhile)
            return suggestion;
    }

    // The peak the best setting cuts: the measured curve's highest grid point within a third of
    // an octave of its frequency.
    const double bestHz = kMarkedFrequencies[best / (kPositions * kPositions)];
    double peakHz = bestHz;
    double peakValue = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < kGridPoints; ++k)
    {
        const double hz = static_cast<double>(GridHz()[static_cast<size_t>(k)]);
        if (std::fabs(std::log2(hz / bestHz)) <= 1.0 / 3.0 && m_gridMeasured[static_cast<size_t>(k)] > peakValue)
        {
            peakValue = m_gridMeasured[static_cast<size_t>(k)];
            peakHz = hz;
        }
    }
    auto distance = [&](int i) {
        return std::fabs(std::log2(static_cast<double>(kMarkedFrequencies[i / (kPositions * kPositions)]) / peakHz));
    };

    // Ties: the candidates that pass the worthwhile rule and lag the best by no more than their
    // uncertainty; the gentlest of them is chosen.
    int chosen = best;
    for (size_t c = 0; c < shortlist.size(); ++c)
    {
        const int i = shortlist[c];
        if (i == kNoCut || !(suggestion.flatnessNowDb - score(i) >= kWorthwhileDb))
            continue;
        if (!(static_cast<double>(score(i) - bestScore) <= std::max(spread(lags[c]), static_cast<double>(kTieDb))))
            continue;
        const int depth = i % kPositions;
        const int q = (i / kPositions) % kPositions;
        const int chosenDepth = chosen % kPositions;
        const int chosenQ = (chosen / kPositions) % kPositions;
        bool gentler = false;
        if (depth != chosenDepth)
            gentler = depth < chosenDepth;
        else if (q != chosenQ)
            gentler = q > chosenQ;
        else if (distance(i) != distance(chosen))
            gentler = distance(i) < distance(chosen);
        else
            gentler = score(i) < score(chosen);
        if (gentler)
            chosen = i;
    }

    suggest(chosen);
    suggestion.bestScoring = SettingAt(best);
    return suggestion;
}

double CSettingSuggester::MeasuredAt(float hz) const
{
    return InterpolateLines(m_measured.data(), static_cast<int>(m_measured.size()), m_spacing, hz);
}

int CSettingSuggester::TableIndex(const SKnobSetting& setting)
{
    if (setting.qPosition < 1 || setting.qPosition > kPositions || setting.depthPosition < 1 ||
        setting.depthPosition > kPositions)
        return -1;
    const int* end = kMarkedFrequencies + 32;
    const int* found = std::find(kMarkedFrequencies, end, setting.frequencyHz);
    if (found == end)
        return -1;
    return (static_cast<int>(found - kMarkedFrequencies) * kPositions + (setting.qPosition - 1)) * kPositions +
           (setting.depthPosition - 1);
}

float CSettingSuggester::FlatnessOfTableEntry(int index) const
{
    const double* row = m_cuts->grid.data() + static_cast<size_t>(index) * kGridPoints;
    double cross = 0.0;
    for (int k = 0; k < kGridPoints; ++k)
        cross += m_gridMeasured[static_cast<size_t>(k)] * row[k];
    const double sum = m_sum + m_cuts->sums[static_cast<size_t>(index)];
    const double sumSquares = m_sumSquares + 2.0 * cross + m_cuts->sumSquares[static_cast<size_t>(index)];
    return DeviationDb(sum, sumSquares, kGridPoints);
}

float CSettingSuggester::FlatnessOfGrid(const double* cutOnGrid) const
{
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int k = 0; k < kGridPoints; ++k)
    {
        const double value = m_gridMeasured[static_cast<size_t>(k)] + cutOnGrid[k];
        sum += value;
        sumSquares += value * value;
    }
    return DeviationDb(sum, sumSquares, kGridPoints);
}

std::vector<double> CSettingSuggester::MeasuredCutLines(const SKnobSetting& setting, int lines) const
{
    return SmoothedCutLines(setting, lines, m_spacing);
}

double CSettingSuggester::Interpolate(const std::vector<double>& lines, float hz) const
{
    return InterpolateLines(lines.data(), static_cast<int>(lines.size()), m_spacing, hz);
}

float CSettingSuggester::FlatnessDb(const SKnobSetting& setting) const
{
    if (m_fromPower)
        return PowerFlatness(setting);
    if (!setting.IsCut())
        return DeviationDb(m_sum, m_sumSquares, kGridPoints);
    const int index = TableIndex(setting);
    if (index >= 0)
        return FlatnessOfTableEntry(index);
    const std::vector<double> lines = MeasuredCutLines(setting, GridLines(m_spacing));
    std::array<double, kGridPoints> cut{};
    for (int k = 0; k < kGridPoints; ++k)
        cut[static_cast<size_t>(k)] = Interpolate(lines, GridHz()[static_cast<size_t>(k)]);
    return FlatnessOfGrid(cut.data());
}

SSuggestion CSettingSuggester::SuggestKeeping(const SKnobSetting& earlier, double uncertainties, double toleratedLagDb) const
{
    return m_fromPower ? SuggestFromPower(&earlier, uncertainties, toleratedLagDb) : Suggest();
}

SSuggestion CSettingSuggester::Suggest() const
{
    if (m_fromPower)
        return SuggestFromPower(nullptr, kKeepUncertainties, 0.0);
    std::array<float, kSettings> scores{};
    float best = 0.0f;
    for (int i = 0; i < kSettings; ++i)
    {
        scores[static_cast<size_t>(i)] = FlatnessOfTableEntry(i);
        if (i == 0 || scores[static_cast<size_t>(i)] < best)
            best = scores[static_cast<size_t>(i)];
    }

    // Near-ties: the shallowest depth, then the widest Q, then the flattest, then the lowest
    // frequency (the table's order), so the answer never depends on rounding noise alone.
    int chosen = -1;
    for (int i = 0; i < kSettings; ++i)
    {
        const float score = scores[static_cast<size_t>(i)];
        if (!(score <= best + kTieDb))
            continue;
        if (chosen < 0)
        {
            chosen = i;
            continue;
        }
        const int depth = i % kPositions;
        const int q = (i / kPositions) % kPositions;
        const int chosenDepth = chosen % kPositions;
        const int chosenQ = (chosen / kPositions) % kPositions;
        if (depth != chosenDepth ? depth < chosenDepth
                                 : (q != chosenQ ? q > chosenQ : score < scores[static_cast<size_t>(chosen)]))
            chosen = i;
    }

    SSuggestion suggestion;
    suggestion.flatnessNowDb = DeviationDb(m_sum, m_sumSquares, kGridPoints);
    suggestion.flatnessPredictedDb = suggestion.flatnessNowDb;
    if (chosen >= 0 && suggestion.flatnessNowDb - scores[static_cast<size_t>(chosen)] >= kWorthwhileDb)
    {
        suggestion.setting = SettingAt(chosen);
        int best = 0;
        for (int i = 1; i < kSettings; ++i)
            if (scores[static_cast<size_t>(i)] < scores[static_cast<size_t>(best)])
                best = i;
        suggestion.bestScoring = SettingAt(best);
        suggestion.flatnessPredictedDb = scores[static_cast<size_t>(chosen)];
    }
    return suggestion;
}

void CSettingSuggester::CutAsMeasured(const SKnobSetting& setting, const float* frequenciesHz, int count,
                                      float* out) const
{
    if (frequenciesHz == nullptr || out == nullptr || count <= 0)
        return;
    if (m_fromPower)
    {
        const std::vector<double> predicted = PredictedFromPower(setting);
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<float>(Interpolate(predicted, frequenciesHz[i]) - MeasuredAt(frequenciesHz[i]));
        return;
    }
    if (!setting.IsCut())
    {
        std::fill(out, out + count, 0.0f);
        return;
    }
    // Smoothed lines up to four times the centre (at least over the band); further out the cut
    // is flat over a window, so the filter's own value is what a measurement shows.
    float highest = kBandHighHz;
    for (int i = 0; i < count; ++i)
        if (std::isfinite(frequenciesHz[i]))
            highest = std::max(highest, std::min(frequenciesHz[i], 4.0f * static_cast<float>(setting.frequencyHz)));
    const int lines = std::max(static_cast<int>(highest / m_spacing) + 3, GridLines(m_spacing));
    const std::vector<double> cut = MeasuredCutLines(setting, lines);
    const EqCurveCalculator::Prototype prototype =
        EqCurveCalculator::PrototypeFor(ClampPosition(setting.qPosition), ClampPosition(setting.depthPosition));
    const float lastHz = static_cast<float>(lines - 1) * m_spacing;
    for (int i = 0; i < count; ++i)
    {
        const float hz = frequenciesHz[i];
        out[i] = hz > lastHz ? prototype.Value(hz / static_cast<float>(setting.frequencyHz))
                             : static_cast<float>(Interpolate(cut, hz));
    }
}

void CSettingSuggester::Curves(const SKnobSetting& setting, const float* frequenciesHz, int count,
                               float* measuredOut, float* cutOut, float* predictedOut) const
{
    if (frequenciesHz == nullptr || count <= 0)
        return;
    if (measuredOut != nullptr)
        for (int i = 0; i < count; ++i)
            measuredOut[i] = static_cast<float>(MeasuredAt(frequenciesHz[i]));
    if (cutOut != nullptr)
    {
        if (setting.IsCut())
        {
            const EqCurveCalculator::Prototype prototype = EqCurveCalculator::PrototypeFor(
                ClampPosition(setting.qPosition), ClampPosition(setting.depthPosition));
            const float centre = static_cast<float>(setting.frequencyHz);
            for (int i = 0; i < count; ++i)
                cutOut[i] = prototype.Value(frequenciesHz[i] / centre);
        }
        else
        {
            std::fill(cutOut, cutOut + count, 0.0f);
        }
    }
    if (predictedOut == nullptr)
        return;
    if (m_fromPower)
    {
        const std::vector<double> predicted = PredictedFromPower(setting);
        for (int i = 0; i < count; ++i)
            predictedOut[i] = static_cast<float>(Interpolate(predicted, frequenciesHz[i]));
        return;
    }

    CutAsMeasured(setting, frequenciesHz, count, predictedOut);
    // The predicted curve's mean on the grid, the same sums FlatnessDb uses.
    double mean = m_sum;
    if (setting.IsCut())
    {
        const int index = TableIndex(setting);
        if (index >= 0)
        {
            mean += m_cuts->sums[static_cast<size_t>(index)];
        }
        else
        {
            const std::vector<double> lines = MeasuredCutLines(setting, GridLines(m_spacing));
            for (int k = 0; k < kGridPoints; ++k)
                mean += Interpolate(lines, GridHz()[static_cast<size_t>(k)]);
        }
    }
    mean /= kGridPoints;
    for (int i = 0; i < count; ++i)
        predictedOut[i] = static_cast<float>(MeasuredAt(frequenciesHz[i]) + static_cast<double>(predictedOut[i]) - mean);
}
