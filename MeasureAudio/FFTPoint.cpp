/*
 * Keeps one spectral line in polar form and adds lines by way of rectangular coordinates. A
 * frequency of -1 marks a point as empty, so a default-constructed point can serve as an
 * accumulator: the first AddPoint copies its argument and later ones must match that frequency.
 */
#include "FFTPoint.h"

#include <cmath>

CFFTPoint::CFFTPoint()
{
    NullPoint();
}

CFFTPoint::CFFTPoint(float amplitude, float phase, float frequency)
    : m_amplitude(amplitude), m_phase(phase), m_frequency(frequency)
{
}

CFFTPoint& CFFTPoint::operator=(const CFFTPoint& other)
{
    SetPoint(other.Amplitude(), other.Phase(), other.Frequency());
    return *this;
}

void CFFTPoint::NullPoint()
{
    m_amplitude = 0.0f;
    m_phase = 0.0f;
    m_frequency = -1.0f;
}

bool CFFTPoint::IsNull() const
{
    return m_frequency == -1.0f;
}

bool CFFTPoint::SetPoint(float amplitude, float phase, float frequency)
{
    m_amplitude = amplitude;
    m_phase = phase;
    m_frequency = frequency;
    return true;
}

bool CFFTPoint::AddPoint(CFFTPoint other)
{
    if (IsNull())
    {
        *this = other;
        return true;
    }
    // A NaN frequency never matches anything.
    if (!(other.Frequency() == m_frequency))
        return false;

    // Amplitudes cannot be summed directly when phases differ, so both points are split into real
    // (x) and imaginary (y) parts first.
    const float x1 = static_cast<float>(static_cast<double>(m_amplitude) * std::cos(static_cast<double>(m_phase)));
    const float x2 = static_cast<float>(static_cast<double>(other.Amplitude()) * std::cos(static_cast<double>(other.Phase())));
    const float y1 = static_cast<float>(static_cast<double>(m_amplitude) * std::sin(static_cast<double>(m_phase)));
    const float y2 = static_cast<float>(static_cast<double>(other.Amplitude()) * std::sin(static_cast<double>(other.Phase())));
    const float x = x1 + x2;
    const float y = y1 + y2;

    const float squares = x * x + y * y;
    m_amplitude = static_cast<float>(std::sqrt(static_cast<double>(squares)));
    m_phase = static_cast<float>(std::atan(static_cast<double>(y / x)));
    // atan covers just the right half-plane, so a negative x needs half a turn more: x = -1, y =
    // -1 gives pi/4, then 5*pi/4. Phases therefore run from -pi/2 to 3*pi/2, not -pi to pi.
    if (x < 0.0f)
        m_phase = m_phase + 3.1415927f;
    return true;
}

bool CFFTPoint::ScalePoint(float factor)
{
    if (IsNull())
        return false;
    m_amplitude = m_amplitude * factor;
    return true;
}
