#pragma once

#include "DiscreteFT.h"
#include "RTAData.h"

// Turns one block of samples into an analyser frame (lines 0 to N/2 - 1).
class CFourier
{
public:
    CFourier() : m_initialized(false) {}

    bool Initialize(int fftSize, int sampleRate);
    bool IsInitialized() const { return m_initialized; }

    // The frame must hold at least N/2 lines; a smaller one is refused untouched.
    bool DoTransform(const float* samples, CRTAData& frame);

private:
    bool m_initialized;
    CDiscreteFT m_engine;
};
