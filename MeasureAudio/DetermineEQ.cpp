/*
 * Finds the loudest point of a spectrum between two frequency limits and derives a Q, a gain and a
 * position on a logarithmic scale from it. Initialize sets the limits and must precede FindPeak,
 * which stores its results for the getters and GetScaledFreq.
 */
#include "DetermineEQ.h"

#include <cmath>

namespace
{
int TruncateToInt(float value)
{
    // Negated so that NaN lands here too and becomes 0; casting NaN or an out-of-range float to
    // int is undefined.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : -2147483647 - 1;
    if (!(value < 2147483648.0f))
        return 2147483647;
    return static_cast<int>(value);
}
} // namespace

DetermineEQ::DetermineEQ()
    : m_initialized(false), m_lowHz(0), m_highHz(0), m_q(0.0f), m_peakHz(0), m_gainDb(0.0f)
{
}

bool DetermineEQ::Initialize(int lowHz, int highHz)
{
    m_lowHz = lowHz;
    m_highHz = highHz;
    m_q = 1.0f;
    m_peakHz = 1;
    m_gainDb = 0.0f;
    m_initialized = true;
    return Initialized();
}

bool DetermineEQ::FindPeak(CRTAData& frame)
{
    if (!m_initialized || frame.Size() <= 0)
        return false;
    const float low = static_cast<float>(m_lowHz);
    const float high = static_cast<float>(m_highHz);
    const int last = frame.Size() - 1;

    int start = 0;
    while (start < last && !(frame.GetPoint(start)->Frequency() >= low))
        ++start;

    const CFFTPoint* first = frame.GetPoint(start);
    float peakLevel = first->Amplitude();
    float peakHz = first->Frequency();
    int peakIndex = start;
    float sum = 0.0f;
    int count = 0;
    for (int j = start;; ++j)
    {
        const CFFTPoint* point = frame.GetPoint(j);
        sum = sum + point->Amplitude();
        ++count;
        if (point->Amplitude() > peakLevel)
        {
            peakLevel = point->Amplitude();
            peakHz = point->Frequency();
            peakIndex = j;
        }
        if (point->Frequency() >= high || j == last)
            break;
    }
    m_peakHz = TruncateToInt(peakHz);

    float edgeHz = 1.0f;
    // Walks down from the peak, past the lower limit if need be, to the first point more than 3 dB
    // below it; without one the edge stays at 1 Hz.
    for (int j = peakIndex - 1; j >= 1; --j)
    {
        const CFFTPoint* point = frame.GetPoint(j);
        if (point->Amplitude() < peakLevel - 3.0f)
        {
            edgeHz = point->Frequency();
            break;
        }
    }
    // Takes the peak as symmetric: 1000 Hz with its edge at 900 Hz gives 1000 / (100 * 2) = 5.
    m_q = peakHz / ((peakHz - edgeHz) * 2.0f);
    // Mean minus peak: a mean of -30 dB under a peak of -20 dB gives -10.
    m_gainDb = sum / static_cast<float>(count) - peakLevel;
    return true;
}

float DetermineEQ::GetScaledFreq() const
{
    const float logPeak = static_cast<float>(std::log10(static_cast<double>(m_peakHz)));
    const float logLow = static_cast<float>(std::log10(static_cast<double>(m_lowHz)));
    const float logHigh = static_cast<float>(std::log10(static_cast<double>(m_highHz)));
    const float scaled = (logPeak - logLow) / (logHigh - logLow);
    // The negated test also turns NaN into 0, as with the zeros the constructor sets.
    if (!(scaled > 0.0f))
        return 0.0f;
    if (scaled > 1.0f)
        return 1.0f;
    return scaled;
}
