#include "SettingSuggester.h"

#include "EqCurveCalculator.h"
#include "MeasurementGrid.h"
#include "TamselEqKnobMaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

const int (&CSettingSuggester::kMarkedFrequencies)[32] = TamselEqKnobMaps::kMarkedFrequencies;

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
        const double ratio = static_cast<double>(CSettingSuggester::kBandHighHz / CSettingSuggester::kBandLowHz);
        for (int k = 0; k < CSettingSuggester::kGridPoints; ++k)
        {
            const double step = static_cast<double>(k) / static_cast<double>(CSettingSuggester::kGridPoints - 1);
            hz[static_cast<size_t>(k)] = static_cast<float>(static_cast<double>(CSettingSuggester::kBandLowHz) * std::pow(ratio, step));
        }
        hz[CSettingSuggester::kGridPoints - 1] = CSettingSuggester::kBandHighHz;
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
    m_gridMeasured.resize(kGridPoints);
    for (int k = 0; k < kGridPoints; ++k)
    {
        const double value = MeasuredAt(GridHz()[static_cast<size_t>(k)]);
        m_gridMeasured[static_cast<size_t>(k)] = std::isfinite(value) ? value : 0.0;
        m_sum += m_gridMeasured[static_cast<size_t>(k)];
        m_sumSquares += m_gridMeasured[static_cast<size_t>(k)] * m_gridMeasured[static_cast<size_t>(k)];
    }
    m_cuts = TableFor(m_spacing);
}

CSettingSuggester::~CSettingSuggester() = default;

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

SSuggestion CSettingSuggester::Suggest() const
{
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
        suggestion.setting.frequencyHz = kMarkedFrequencies[chosen / (kPositions * kPositions)];
        suggestion.setting.qPosition = (chosen / kPositions) % kPositions + 1;
        suggestion.setting.depthPosition = chosen % kPositions + 1;
        suggestion.flatnessPredictedDb = scores[static_cast<size_t>(chosen)];
    }
    return suggestion;
}

void CSettingSuggester::CutAsMeasured(const SKnobSetting& setting, const float* frequenciesHz, int count,
                                      float* out) const
{
    if (frequenciesHz == nullptr || out == nullptr || count <= 0)
        return;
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
