/*
 * Computes the lower half of a discrete Fourier transform directly, with one sum over the samples
 * per line. Transform gets raw totals from Sums, which multiplies the table from Angles by the
 * line number, and then derives the finished values. The order and precision of the float steps
 * are part of the result, so regrouping them can change bits.
 */
#include "PlainDFT.h"

#include "FASTMATH.h"

#include <cmath>

namespace plain
{
std::vector<float> Angles(int n)
{
    std::vector<float> angle(static_cast<std::size_t>(n));
    const float step = FASTMATH::TWOPI() / static_cast<float>(n);
    for (int j = 0; j < n; ++j)
        angle[static_cast<std::size_t>(j)] = step * static_cast<float>(-j);
    return angle;
}

void Sums(const float* samples, int n, int first, int count, float* re, float* im)
{
    FASTMATH math;
    const std::vector<float> angle = Angles(n);
    for (int i = 0; i < count; ++i)
    {
        const float line = static_cast<float>(first + i);
        float r = 0.0f;
        float m = 0.0f;
        for (int j = 0; j < n; ++j)
        {
            const float theta = line * angle[static_cast<std::size_t>(j)];
            r = r + FASTMATH::Cosine(theta) * samples[j];
            m = m + FASTMATH::Sine(theta) * samples[j];
        }
        re[i] = r;
        im[i] = m;
    }
}

Spectrum Transform(const float* samples, int n, int sampleRate)
{
    const int lines = n / 2;
    Spectrum out;
    for (auto* v : {&out.real, &out.imaginary, &out.amplitude, &out.phase, &out.frequency})
        v->resize(static_cast<std::size_t>(lines));
    std::vector<float> re(static_cast<std::size_t>(lines));
    std::vector<float> im(static_cast<std::size_t>(lines));
    Sums(samples, n, 0, lines, re.data(), im.data());
    const float count = static_cast<float>(n);
    const float rate = static_cast<float>(sampleRate);
    for (int k = 0; k < lines; ++k)
    {
        const std::size_t i = static_cast<std::size_t>(k);
        const float line = static_cast<float>(k);
        out.real[i] = re[i] / count;
        out.imaginary[i] = im[i] / count;
        const float power = re[i] * re[i] + im[i] * im[i];
        out.amplitude[i] = 2.0f * static_cast<float>(std::sqrt(static_cast<double>(power)));
        out.phase[i] = static_cast<float>(std::atan2(static_cast<double>(re[i]), static_cast<double>(im[i])));
        out.frequency[i] = line * rate / count;
    }
    return out;
}
} // namespace plain
