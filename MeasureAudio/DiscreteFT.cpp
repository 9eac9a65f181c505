#include "DiscreteFT.h"

#include "DiscreteFTKernels.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <exception>
#include <new>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define DFT_HAVE_MXCSR 1
#endif

namespace
{
// The calling thread's floating-point modes: rounding, and on x86 flush-to-zero and
// denormals-are-zero too. A new thread starts with the platform's defaults (Windows does not
// hand on its creator's modes, as Linux does), so helpers take these on before they work.
class CFloatModes
{
public:
    CFloatModes()
    {
        std::fegetenv(&m_env);
#if DFT_HAVE_MXCSR
        m_csr = _mm_getcsr();
#endif
    }

    void Apply() const
    {
        std::fesetenv(&m_env);
#if DFT_HAVE_MXCSR
        _mm_setcsr(m_csr);
#endif
    }

private:
    std::fenv_t m_env;
#if DFT_HAVE_MXCSR
    unsigned m_csr = 0;
#endif
};
} // namespace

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

    // Lines are independent. The threads take chunks of lines from a shared counter, so a
    // core that is busy with something else simply does fewer of them. Chunks are whole
    // 64-line blocks of the widest kernel; a small transform is not worth a thread.
    const int lines = m_count / 2;
    static constexpr int kChunk = 256;
    const int chunks = (lines + kChunk - 1) / kChunk;
    int workers = 1;
    if (static_cast<double>(lines) * static_cast<double>(m_count) >= 4.0e6)
    {
        const unsigned cores = std::thread::hardware_concurrency();
        workers = std::max(1, std::min({static_cast<int>(cores), 8, chunks}));
    }

    const dft::Isa isa = dft::BestIsa();
    std::atomic<int> next(0);
    auto work = [this, samples, isa, lines, &next] {
        for (int first = next.fetch_add(kChunk); first < lines; first = next.fetch_add(kChunk))
        {
            const int count = std::min(kChunk, lines - first);
            dft::SumLines(isa, samples, m_angle, m_count, first, count, m_real + first, m_imaginary + first);
            FinishLines(first, count);
        }
    };

    // Without a thread (or the memory to track one) the threads already running, or this one
    // alone, take the remaining chunks.
    std::vector<std::thread> helpers;
    const CFloatModes callers;
    try
    {
        helpers.reserve(static_cast<std::size_t>(workers - 1));
        for (int w = 1; w < workers; ++w)
            helpers.emplace_back([&callers, &work] {
                callers.Apply();
                work();
            });
    }
    catch (const std::exception&)
    {
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return true;
}

// Turns the raw sums left in the real and imaginary arrays into the line's results.
void CDiscreteFT::FinishLines(int first, int count)
{
    const float n = static_cast<float>(m_count);
    const float rate = static_cast<float>(m_sampleRate);
    for (int k = first; k < first + count; ++k)
    {
        const float line = static_cast<float>(k);
        const float re = m_real[k];
        const float im = m_imaginary[k];
        m_real[k] = re / n;
        m_imaginary[k] = im / n;
        const float power = re * re + im * im;
        m_amplitude[k] = 2.0f * static_cast<float>(std::sqrt(static_cast<double>(power)));
        m_phase[k] = static_cast<float>(std::atan2(static_cast<double>(re), static_cast<double>(im)));
        m_frequency[k] = line * rate / n;
    }
}

bool CDiscreteFT::HasLine(int line) const
{
    return m_amplitude != nullptr && line >= 0 && line < m_count / 2;
}

float CDiscreteFT::Real(int line) const
{
    return HasLine(line) ? m_real[line] : 0.0f;
}

float CDiscreteFT::Imaginary(int line) const
{
    return HasLine(line) ? m_imaginary[line] : 0.0f;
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
