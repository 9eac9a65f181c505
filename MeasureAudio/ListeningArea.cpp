/*
 * Combines the measured powers of several positions into one area curve and describes how far the
 * positions differ. The constructor does all the work in one pass over the positions, gathering
 * the mean power, the per-line extremes and each position's flatness. The area curve and the
 * largest spread follow from those totals.
 */
#include "ListeningArea.h"

#include "MeasurementGrid.h"
#include "PowerCurve.h"
#include "SettingSuggester.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The chain's curve of one power per line, up to the last line it knows.
std::vector<double> CurveOf(const std::vector<double>& power)
{
    const size_t lines = static_cast<size_t>(SMeasurementGrid::kPowerLines);
    std::vector<double> amplitude(lines);
    // The curve is computed from amplitudes, so power is converted first: 9 becomes 3.
    for (size_t i = 0; i < lines; ++i)
        amplitude[i] = std::sqrt(power[i]);
    std::vector<double> curve(lines);
    CPowerCurve::Curve(amplitude.data(), curve.data());
    curve.resize(static_cast<size_t>(CPowerCurve::LastLine()) + 1);
    return curve;
}
} // namespace

CListeningArea::CListeningArea(const std::vector<SMeasuredPower>& positions)
    : m_positions(static_cast<int>(std::max<size_t>(positions.size(), 1)))
{
    const size_t lines = static_cast<size_t>(SMeasurementGrid::kPowerLines);
    const size_t shown = static_cast<size_t>(CPowerCurve::LastLine()) + 1;
    std::vector<double> mean(lines, 0.0);
    m_lowest.assign(shown, std::numeric_limits<double>::infinity());
    m_highest.assign(shown, -std::numeric_limits<double>::infinity());
    for (int p = 0; p < m_positions; ++p)
    {
        // The size test comes first because m_positions is 1 even for an empty list.
        const bool usable = static_cast<size_t>(p) < positions.size() && positions[static_cast<size_t>(p)].IsComplete();
        const std::vector<double> power = usable ? positions[static_cast<size_t>(p)].averaged : std::vector<double>(lines, 0.0);
        // Silent positions still count in the divisor: powers 4 and 0 average to 2. Power is
        // averaged before the curve is taken, not the finished curves.
        for (size_t i = 0; i < lines; ++i)
            mean[i] += power[i] / static_cast<double>(m_positions);
        const std::vector<double> curve = CurveOf(power);
        SMeasuredPower alone;
        alone.averaged = power;
        m_flatnessDb.push_back(static_cast<double>(CSettingSuggester(alone).FlatnessDb(SKnobSetting{})));
        for (size_t i = 0; i < shown; ++i)
        {
            m_lowest[i] = std::min(m_lowest[i], curve[i]);
            m_highest[i] = std::max(m_highest[i], curve[i]);
        }
    }
    m_curve = CurveOf(mean);

    // Stays at the band's first line unless some line has a spread above 0; among equal spreads
    // the lowest line wins.
    m_spreadHz = CPowerCurve::BandFirstLine() * static_cast<double>(SMeasurementGrid::kLineSpacingHz);
    for (int i = CPowerCurve::BandFirstLine(); i <= CPowerCurve::BandLastLine(); ++i)
    {
        // Curves hold dB / 20, so a difference of 0.3 is 6 dB.
        const double spreadDb = 20.0 * (m_highest[static_cast<size_t>(i)] - m_lowest[static_cast<size_t>(i)]);
        if (spreadDb > m_spreadDb)
        {
            m_spreadDb = spreadDb;
            m_spreadHz = i * static_cast<double>(SMeasurementGrid::kLineSpacingHz);
        }
    }
}
