/*
 * Turns line amplitudes into a smoothed logarithmic curve relative to the mean of a reference
 * band. The window edges of all lines are worked out once and shared by every function here.
 * LogSmoothed uses them with prefix sums, and Curve runs it over all usable lines before taking
 * the band mean off.
 */
#include "PowerCurve.h"

#include "MeasurementGrid.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int kLines = SMeasurementGrid::kPowerLines;

// Window edges found with the driver's own float arithmetic, so that a line at an edge falls
// on the same side.
struct SWindows
{
    int low[kLines] = {};
    int high[kLines] = {};
    int last = 0;
    int bandFirst = 0;
    int bandLast = 0;
};

float LineHz(int line)
{
    return static_cast<float>(line) * SMeasurementGrid::kLineSpacingHz;
}

const SWindows& Windows()
{
    // Built on the first call; C++11 makes this initialization happen once even with several
    // threads.
    static const SWindows windows = [] {
        SWindows w;
        for (int i = 1; i < kLines; ++i)
        {
            const float f = LineHz(i);
            const float lowEdge = f * SMeasurementGrid::kThirdOctaveLower;
            const float highEdge = f * SMeasurementGrid::kThirdOctaveUpper;
            int low = i;
            while (low > 1 && LineHz(low - 1) > lowEdge)
                --low;
            int high = i;
            while (high + 1 < kLines && LineHz(high + 1) < highEdge)
                ++high;
            if (high + 1 >= kLines && !(LineHz(kLines) >= highEdge))
                break;   // the window would reach past the power lines
            w.low[i] = low;
            w.high[i] = high;
            w.last = i;
        }
        for (int i = 0; i < kLines; ++i)
            if (LineHz(i) > SMeasurementGrid::kReferenceLowHz)
            {
                if (w.bandFirst == 0)
                    w.bandFirst = i;
                w.bandLast = i;
                if (LineHz(i) > SMeasurementGrid::kReferenceHighHz)
                    break;
            }
        return w;
    }();
    return windows;
}
} // namespace

int CPowerCurve::LastLine()
{
    return Windows().last;
}

int CPowerCurve::BandFirstLine()
{
    return Windows().bandFirst;
}

int CPowerCurve::BandLastLine()
{
    return Windows().bandLast;
}

int CPowerCurve::WindowLow(int line)
{
    return line >= 1 && line <= LastLine() ? Windows().low[line] : 0;
}

int CPowerCurve::WindowHigh(int line)
{
    return line >= 1 && line <= LastLine() ? Windows().high[line] : 0;
}

void CPowerCurve::LogSmoothed(const double* amplitude, int first, int last, double* prefix, double* out)
{
    const SWindows& w = Windows();
    // An invalid range leaves out untouched.
    if (first < 1 || last > w.last || first > last)
        return;
    const int from = w.low[first];
    const int to = w.high[last];
    // prefix[j] holds the sum of the amplitudes from `from` up to j - 1, so any window sum is one
    // subtraction, whatever its width.
    prefix[from] = 0.0;
    for (int j = from; j <= to; ++j)
        prefix[j + 1] = prefix[j] + amplitude[j];
    for (int i = first; i <= last; ++i)
    {
        const double sum = prefix[w.high[i] + 1] - prefix[w.low[i]] + amplitude[i];
        out[i] = std::log10(sum / static_cast<double>(w.high[i] - w.low[i] + 2));
    }
}

void CPowerCurve::Curve(const double* amplitude, double* out)
{
    const SWindows& w = Windows();
    std::vector<double> prefix(static_cast<size_t>(kLines) + 1);
    for (int i = 0; i < kLines; ++i)
        out[i] = 0.0;
    LogSmoothed(amplitude, 1, w.last, prefix.data(), out);
    double sum = 0.0;
    for (int i = w.bandFirst; i <= w.bandLast; ++i)
        sum += out[i];
    const double mean = sum / static_cast<double>(w.bandLast - w.bandFirst + 1);
    for (int i = 1; i <= w.last; ++i)
        out[i] -= mean;
}
