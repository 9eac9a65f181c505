#pragma once

// One spectral line: amplitude, phase (radians) and frequency (Hz).
// A line without data is "null": amplitude 0, phase 0, frequency -1.
class CFFTPoint
{
public:
    CFFTPoint();
    CFFTPoint(float amplitude, float phase, float frequency);
    CFFTPoint(const CFFTPoint& other) = default;

    CFFTPoint& operator=(const CFFTPoint& other);

    void NullPoint();
    bool IsNull() const;

    float& Amplitude() { return m_amplitude; }
    float& Phase() { return m_phase; }
    float& Frequency() { return m_frequency; }
    float Amplitude() const { return m_amplitude; }
    float Phase() const { return m_phase; }
    float Frequency() const { return m_frequency; }

    bool SetPoint(float amplitude, float phase, float frequency);

    // Adds another line of the same frequency as a phasor; false when the frequencies differ.
    bool AddPoint(CFFTPoint other);

    // Multiplies the amplitude; a null point is refused.
    bool ScalePoint(float factor);

private:
    float m_amplitude;
    float m_phase;
    float m_frequency;
};
