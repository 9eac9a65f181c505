/*
 * Measures how flat a curve is by reading it at logarithmically spaced frequencies and taking the
 * spread of those readings. The grid is built once, on first use, and shared by the whole process.
 * FromPower multiplies the amplitudes by optional ratios, has them smoothed into logarithms and
 * samples the result; DeviationDb then reduces such samples to one figure.
 */
#include "FlatnessGrid.h"

#include "MeasurementGrid.h"
#include "PowerCurve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
struct SGrid
{
    std::array<float, CFlatnessGrid::kPoints> hz{};
    std::array<int, CFlatnessGrid::kPoints> index{};   // point k lies between lines index[k] and index[k] + 1,
    std::array<double, CFlatnessGrid::kPoints> t{};    // a fraction t[k] of the way
    int first = 0;
    int last = 0;
};

const SGrid& Grid()
{
    static const SGrid grid = [] {
        SGrid g;
        const double low = static_cast<double>(SMeasurementGrid::kReferenceLowHz);
        const double ratio = static_cast<double>(SMeasurementGrid::kReferenceHighHz) / low;
        for (int k = 0; k < CFlatnessGrid::kPoints; ++k)
        {
            const double step = static_cast<double>(k) / static_cast<double>(CFlatnessGrid::kPoints - 1);
            g.hz[static_cast<size_t>(k)] = static_cast<float>(low * std::pow(ratio, step));
        }
        // pow may round the last point slightly off the band edge, so it is set exactly.
        g.hz[CFlatnessGrid::kPoints - 1] = SMeasurementGrid::kReferenceHighHz;
        const double spacing = static_cast<double>(SMeasurementGrid::kLineSpacingHz);
        // Starts at an upper bound so that the first min replaces it, while last starts at 0 and
        // grows.
        g.first = SMeasurementGrid::kPowerLines;
        for (int k = 0; k < CFlatnessGrid::kPoints; ++k)
        {
            // A frequency 14.25 line spacings up gives index 14 and t = 0.25.
            const double x = static_cast<double>(g.hz[static_cast<size_t>(k)]) / spacing;
            const int i = static_cast<int>(x);
            g.index[static_cast<size_t>(k)] = i;
            g.t[static_cast<size_t>(k)] = x - static_cast<double>(i);
            g.first = std::min(g.first, i);
            // The upper neighbour counts too, because interpolation reads index + 1.
            g.last = std::max(g.last, i + 1);
        }
        return g;
    }();
    return grid;
}
} // namespace

const float* CFlatnessGrid::Hz()
{
    return Grid().hz.data();
}

int CFlatnessGrid::FirstLine()
{
    return Grid().first;
}

int CFlatnessGrid::LastLine()
{
    return Grid().last;
}

void CFlatnessGrid::Sample(const double* lines, double* out)
{
    const SGrid& g = Grid();
    for (size_t k = 0; k < static_cast<size_t>(kPoints); ++k)
    {
        const double a = lines[g.index[k]];
        // A point exactly on a line takes that line's value alone, so a non-finite neighbour
        // cannot spoil it.
        out[k] = g.t[k] == 0.0 ? a : a + (lines[g.index[k] + 1] - a) * g.t[k];
    }
}

float CFlatnessGrid::DeviationDb(const double* values)
{
    double sum = 0.0;
    double sumSquares = 0.0;
    for (int k = 0; k < kPoints; ++k)
    {
        sum += values[k];
        sumSquares += values[k] * values[k];
    }
    const double mean = sum / kPoints;
    // Rounding can push the variance of a nearly constant curve just below zero, which sqrt would
    // turn into NaN.
    const double variance = std::max(sumSquares / kPoints - mean * mean, 0.0);
    // Values are log10 of amplitude, hence the factor 20: half the points at 0.05 and half at
    // -0.05 give 1 dB. A constant offset drops out with the mean.
    return std::isfinite(sum) ? static_cast<float>(20.0 * std::sqrt(variance)) : static_cast<float>(NAN);
}

void CFlatnessGrid::FromPower(const double* amplitude, const double* ratios, std::vector<double>& scratch, double* out)
{
    const SGrid& g = Grid();
    const size_t stride = static_cast<size_t>(SMeasurementGrid::kPowerLines) + 1;
    // One buffer holds three arrays indexed by line number. The pointers are taken after the
    // resize because it may move the storage.
    scratch.resize(3 * stride);
    double* product = scratch.data();
    double* prefix = product + stride;
    double* logs = prefix + stride;
    // Smoothing a line draws on its neighbours, so the product is filled over the windows of the
    // outermost grid lines. Entries outside that span may hold leftovers from an earlier call.
    const int from = CPowerCurve::WindowLow(g.first);
    const int to = CPowerCurve::WindowHigh(g.last);
    for (int j = from; j <= to; ++j)
        product[j] = ratios != nullptr ? amplitude[j] * ratios[j] : amplitude[j];
    CPowerCurve::LogSmoothed(product, g.first, g.last, prefix, logs);
    Sample(logs, out);
}
