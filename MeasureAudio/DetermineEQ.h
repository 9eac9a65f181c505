#pragma once

#include "RTAData.h"

// Peak finder for a band of a spectrum in dB: peak frequency, Q of the peak and its gain
// against the band mean.
class DetermineEQ
{
public:
    DetermineEQ();

    bool Initialize(int lowHz, int highHz);
    bool Initialized() const { return m_initialized; }

    // Expects levels in dB over rising frequencies. False when not initialised or the frame is empty.
    bool FindPeak(CRTAData& frame);

    // Where the peak sits between the limits on a logarithmic scale, 0 to 1.
    float GetScaledFreq() const;

    float GetQ() const { return m_q; }
    int GetPeakFreq() const { return m_peakHz; }
    float GetGain() const { return m_gainDb; }

private:
    bool m_initialized;
    int m_lowHz;
    int m_highHz;
    float m_q;
    int m_peakHz;
    float m_gainDb;
};
