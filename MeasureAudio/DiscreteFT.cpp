#include "DiscreteFT.h"

#include <cmath>
#include <new>

CDiscreteFT::CDiscreteFT()
    : m_count(0), m_sampleRate(0), m_dump(false), m_real(nullptr), m_imaginary(nullptr),
      m_amplitude(nullptr), m_phase(nullptr), m_frequency(nullptr), m_angle(nullptr)
{
}

CDiscreteFT::~CDiscreteFT()
{
    Release();
}

void CDiscreteFT::Release()
{
    delete[] m_real;
    delete[] m_imaginary;
    delete[] m_amplitude;
    delete[] m_phase;
    delete[] m_frequency;
    delete[] m_angle;
    m_real = m_imaginary = m_amplitude = m_phase = m_frequency = m_angle = nullptr;
}

bool CDiscreteFT::Initialize(int count, int sampleRate)
{
    Release();
    m_count = 0;
    if (count <= 0)
        return false;
    m_count = count;
    m_sampleRate = sampleRate;
    const unsigned n = static_cast<unsigned>(count);
    m_real = new (std::nothrow) float[n];
    m_imaginary = new (std::nothrow) float[n];
    m_amplitude = new (std::nothrow) float[n];
    m_phase = new (std::nothrow) float[n];
    m_frequency = new (std::nothrow) float[n];
    if (!m_real || !m_imaginary || !m_amplitude || !m_phase || !m_frequency)
    {
        Release();
        return false;
    }
    for (unsigned i = 0; i < n; ++i)
        m_real[i] = m_imaginary[i] = m_amplitude[i] = m_phase[i] = m_frequency[i] = 0.0f;
    return BuildAngleArray();
}

bool CDiscreteFT::BuildAngleArray()
{
    delete[] m_angle;
    m_angle = new (std::nothrow) float[static_cast<unsigned>(m_count)];
    if (m_angle == nullptr)
    {
        Release();
        return false;
    }
    const float step = FASTMATH::TWOPI() / static_cast<float>(m_count);
    for (int j = 0; j < m_count; ++j)
        m_angle[j] = step * static_cast<float>(-j);
    return true;
}

bool CDiscreteFT::DumpRawData(bool dump)
{
    m_dump = dump;
    return m_dump;
}

int CDiscreteFT::NumberPoints() const
{
    return m_count / 2;
}

bool CDiscreteFT::Transform(const float* samples)
{
    if (samples == nullptr || m_angle == nullptr || m_real == nullptr)
        return false;

    const int n = m_count;
    const float count = static_cast<float>(n);
    const float rate = static_cast<float>(m_sampleRate);
    for (int k = 0; k < n / 2; ++k)
    {
        const float line = static_cast<float>(k);
        float re = 0.0f;
        float im = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const float theta = line * m_angle[j];
            re = re + FASTMATH::Cosine(theta) * samples[j];
            im = im + FASTMATH::Sine(theta) * samples[j];
        }
        m_real[k] = re / count;
        m_imaginary[k] = im / count;
        const float power = re * re + im * im;
        m_amplitude[k] = 2.0f * static_cast<float>(std::sqrt(static_cast<double>(power)));
        m_phase[k] = static_cast<float>(std::atan2(static_cast<double>(re), static_cast<double>(im)));
        m_frequency[k] = line * rate / count;
    }
    return true;
}

bool CDiscreteFT::HasLine(int line) const
{
    return m_amplitude != nullptr && line >= 0 && line < m_count / 2;
}

float CDiscreteFT::Amplitude(int line) const
{
    return HasLine(line) ? m_amplitude[line] : 0.0f;
}

float CDiscreteFT::Phase(int line) const
{
    return HasLine(line) ? m_phase[line] : 0.0f;
}

float CDiscreteFT::Frequency(int line) const
{
    return HasLine(line) ? m_frequency[line] : 0.0f;
}

bool CDiscreteFT::GetDataAsFFTPoint(int line, CFFTPoint& point) const
{
    if (!HasLine(line))
        return false;
    point.SetPoint(Amplitude(line), Phase(line), Frequency(line));
    return true;
}
