#pragma once

#include "FASTMATH.h"
#include "FFTPoint.h"

// Direct discrete Fourier transform of one block with table sines and cosines.
// Only lines 0 to N/2 - 1 are produced.
class CDiscreteFT
{
public:
    CDiscreteFT();
    ~CDiscreteFT();
    CDiscreteFT(const CDiscreteFT&) = delete;
    CDiscreteFT& operator=(const CDiscreteFT&) = delete;

    bool Initialize(int count, int sampleRate);
    bool BuildAngleArray();
    bool DumpRawData(bool dump);
    int NumberPoints() const;

    // Same results, bit for bit, as summing each line's terms in sample order with
    // FASTMATH::Cosine and FASTMATH::Sine; the lines are shared out over the cores.
    bool Transform(const float* samples);

    // The line's sums divided by N.
    float Real(int line) const;
    float Imaginary(int line) const;
    float Amplitude(int line) const;
    float Phase(int line) const;
    float Frequency(int line) const;
    bool GetDataAsFFTPoint(int line, CFFTPoint& point) const;

private:
    void Release();
    bool HasLine(int line) const;
    void FinishLines(int first, int count);

    int m_count;
    int m_sampleRate;
    bool m_dump;
    float* m_real;
    float* m_imaginary;
    float* m_amplitude;
    float* m_phase;
    float* m_frequency;
    float* m_angle;
    FASTMATH m_math;
};
