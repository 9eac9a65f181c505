#pragma once

// Holder for a transform configuration. There is no configuration file, so ReadFile()
// always reports false and the caller's own values apply.
class CConfigFile
{
public:
    CConfigFile() : m_sampleRate(0), m_fftSize(0), m_dumpFftResults(false) {}

    bool ReadFile();

    int SampleRate() const { return m_sampleRate; }
    int FftSize() const { return m_fftSize; }
    bool DumpFftResults() const { return m_dumpFftResults; }

private:
    int m_sampleRate;
    int m_fftSize;
    bool m_dumpFftResults;
};
