#include "ExpectedCutPower.h"

#include "MeasurementGrid.h"
#include "TamselEqKnobMaps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kN = static_cast<double>(SMeasurementGrid::kTransformSize);

// The filter's power response minus 1 is integrated against the kernel on a grid of kSteps
// points per line within kNear lines of the line (the kernel's main lobe and first side lobes,
// where it must be followed closely), and line by line beyond that out to kFar lines, where the
// kernel's sin^2 is taken at its mean over a line. The trapezoid rule on the fine grid is very
// accurate for the smooth, bell-shaped response; what lies beyond kFar adds under 0.001 dB.
constexpr int kSteps = 16;
constexpr int kNear = 16;
constexpr int kFar = 256;

// The kernel at u lines from the line (weight 1 at u = 0; its integral over all u is 1).
double Fejer(double u)
{
    const double s = std::sin(kPi * u / kN);
    if (std::fabs(s) < 1e-300)
        return 1.0;
    const double t = std::sin(kPi * u);
    return (t * t) / (kN * kN * s * s);
}

// Mean of the kernel over a line d lines away: sin^2 averages to 1/2.
double FejerMean(int d)
{
    const double s = std::sin(kPi * static_cast<double>(d) / kN);
    return 0.5 / (kN * kN * s * s);
}

struct SKernels
{
    std::vector<double> near;   // offsets -(kNear + 1/2) .. kNear + 1/2 lines, trapezoid weights and step included
    std::vector<double> far;    // index d: lines d away, kNear < d <= kFar
};

const SKernels& Kernels()
{
    static const SKernels kernels = [] {
        SKernels k;
        const int half = kNear * kSteps + kSteps / 2;
        k.near.resize(static_cast<size_t>(2 * half + 1));
        for (int o = -half; o <= half; ++o)
        {
            const double weight = (o == -half || o == half) ? 0.5 : 1.0;
            k.near[static_cast<size_t>(o + half)] = weight * Fejer(static_cast<double>(o) / kSteps) / kSteps;
        }
        k.far.assign(static_cast<size_t>(kFar) + 1, 0.0);
        for (int d = kNear + 1; d <= kFar; ++d)
            k.far[static_cast<size_t>(d)] = FejerMean(d);
        return k;
    }();
    return kernels;
}

std::vector<double> Ratios(double centreHz, int qPosition, int depthPosition, int count)
{
    std::vector<double> result(static_cast<size_t>(std::max(count, 0)), 1.0);
    const TamselEqKnobMaps maps;
    const double q = static_cast<double>(maps.MapFromQKnob(qPosition));
    const double gainDb = static_cast<double>(maps.MapFromGainKnob(depthPosition));
    if (count <= 0 || !(centreHz > 0.0) || !(q > 0.0))
        return result;

    // |H(jw)|^2 - 1 of the prototype, w = f / centre: (A^2 - 1) u / ((1 - w^2)^2 + u), u = w^2 / (Q^2 A).
    const double a = std::pow(10.0, gainDb / 20.0);
    const double excess = a * a - 1.0;
    const double bandwidth = 1.0 / (q * q * a);
    const double linesToW = static_cast<double>(SMeasurementGrid::kLineSpacingHz) / centreHz;
    auto minusOne = [&](double lines) {
        const double w = std::fabs(lines) * linesToW;
        const double w2 = w * w;
        const double u = bandwidth * w2;
        const double t = 1.0 - w2;
        return excess * u / (t * t + u);
    };

    // Samples from `low` lines (negative frequencies mirror the positive ones) on.
    const int low = -(kFar + 1);
    const int high = count + kFar + 1;
    std::vector<double> g(static_cast<size_t>((high - low) * kSteps + 1));
    for (size_t j = 0; j < g.size(); ++j)
        g[j] = minusOne(static_cast<double>(low) + static_cast<double>(j) / kSteps);
    auto sampleOf = [&](int line) { return static_cast<size_t>((line - low) * kSteps); };

    // Integral over each line's own width, m - 1/2 .. m + 1/2.
    std::vector<double> cell(static_cast<size_t>(high - low + 1), 0.0);
    for (int m = low + 1; m < high; ++m)
    {
        const size_t first = sampleOf(m) - kSteps / 2;
        double sum = 0.5 * (g[first] + g[first + kSteps]);
        for (size_t j = first + 1; j < first + kSteps; ++j)
            sum += g[j];
        cell[static_cast<size_t>(m - low)] = sum / kSteps;
    }

    const SKernels& kernels = Kernels();
    const int half = kNear * kSteps + kSteps / 2;
    for (int k = 0; k < count; ++k)
    {
        const size_t centre = sampleOf(k);
        double near = 0.0;
        for (int o = -half; o <= half; ++o)
            near += g[static_cast<size_t>(static_cast<long>(centre) + o)] * kernels.near[static_cast<size_t>(o + half)];
        double far = 0.0;
        for (int d = kNear + 1; d <= kFar; ++d)
            far += (cell[static_cast<size_t>(k - d - low)] + cell[static_cast<size_t>(k + d - low)]) *
                   kernels.far[static_cast<size_t>(d)];
        result[static_cast<size_t>(k)] = std::sqrt(std::max(1.0 + near + far, 1e-12));
    }
    return result;
}

struct STable
{
    std::vector<double> rows;   // kRows * kTableLines
};

const STable& Table()
{
    static const STable table = [] {
        STable t;
        t.rows.resize(static_cast<size_t>(CExpectedCutPower::kRows) * CExpectedCutPower::kTableLines);
        int row = 0;
        for (int frequencyHz : TamselEqKnobMaps::kMarkedFrequencies)
            for (int q = 1; q <= 6; ++q)
                for (int depth = 1; depth <= 6; ++depth, ++row)
                {
                    const std::vector<double> r = Ratios(frequencyHz, q, depth, CExpectedCutPower::kTableLines);
                    std::copy(r.begin(), r.end(), t.rows.begin() + static_cast<long>(row) * CExpectedCutPower::kTableLines);
                }
        return t;
    }();
    return table;
}
} // namespace

std::vector<double> CExpectedCutPower::AmplitudeRatios(double centreHz, int qPosition, int depthPosition, int count)
{
    return Ratios(centreHz, qPosition, depthPosition, count);
}

const double* CExpectedCutPower::TableRow(int row)
{
    if (row < 0 || row >= kRows)
        return nullptr;
    return Table().rows.data() + static_cast<size_t>(row) * kTableLines;
}

void CExpectedCutPower::Prepare()
{
    Table();
}

int CExpectedCutPower::RowOf(int frequencyHz, int qPosition, int depthPosition)
{
    if (qPosition < 1 || qPosition > 6 || depthPosition < 1 || depthPosition > 6)
        return -1;
    for (int f = 0; f < 32; ++f)
        if (TamselEqKnobMaps::kMarkedFrequencies[f] == frequencyHz)
            return (f * 6 + qPosition - 1) * 6 + depthPosition - 1;
    return -1;
}
