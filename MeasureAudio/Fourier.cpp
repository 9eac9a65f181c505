/*
 * Sets up the transform engine, from a configuration file if one can be read and otherwise from
 * the caller's arguments, and copies each transformed block line by line into a frame; transforms
 * are refused until set-up has succeeded.
 */
#include "Fourier.h"

#include "ConfigFile.h"

bool CFourier::Initialize(int fftSize, int sampleRate)
{
    CConfigFile config;
    // A readable file overrides both arguments, so the engine's size may differ from the fftSize
    // passed in.
    if (config.ReadFile())
    {
        m_initialized = m_engine.Initialize(config.FftSize(), config.SampleRate());
        m_engine.DumpRawData(config.DumpFftResults());
    }
    else
    {
        m_initialized = m_engine.Initialize(fftSize, sampleRate);
        m_engine.DumpRawData(false);
    }
    return m_initialized;
}

bool CFourier::DoTransform(const float* samples, CRTAData& frame)
{
    if (!m_initialized || samples == nullptr || frame.Size() <= 0)
        return false;
    const int lines = m_engine.NumberPoints();
    // A shorter frame would have the remaining lines piled onto its last point.
    if (frame.Size() < lines)
        return false;
    if (!m_engine.Transform(samples))
        return false;
    for (int i = 0; i < lines; ++i)
    {
        CFFTPoint* point = frame.GetPoint(i);
        if (point != nullptr)
            point->SetPoint(m_engine.Amplitude(i), m_engine.Phase(i), m_engine.Frequency(i));
    }
    return true;
}
