#include "EqCurveCalculator.h"

#include "TamselEqKnobMaps.h"

#include <cmath>

bool EqCurveCalculator::GetCurve(CMeasureAudio::SamplingRate rate, CMeasureAudio::FFTSize size,
                                 float* values, int centreHz, int qPosition, int depthPosition,
                                 float& binWidth)
{
    if (values == nullptr || static_cast<unsigned>(size) == 0u)
        return false;

    binWidth = static_cast<float>(static_cast<unsigned>(rate)) / static_cast<float>(static_cast<unsigned>(size));

    TamselEqKnobMaps maps;
    const float q = maps.MapFromQKnob(qPosition);
    const float gainDb = maps.MapFromGainKnob(depthPosition);

    // Analog prototype of the cookbook peaking filter, evaluated on the normalised axis.
    const float a = static_cast<float>(std::pow(10.0, static_cast<double>(gainDb / 20.0f)));
    const float twoQ = q + q;
    const float k = static_cast<float>(1.0 / (static_cast<double>(twoQ) * std::sqrt(static_cast<double>(a))));
    const float a2 = a * a;
    const float k2 = k * k;
    const float centre = static_cast<float>(centreHz);

    values[0] = 0.0f;
    const unsigned count = static_cast<unsigned>(size);
    for (unsigned i = 1; i < count; ++i)
    {
        const float w = (binWidth * static_cast<float>(i)) / centre;
        const float w2 = w * w;
        const float t = (-2.0f * w2) + (w2 * w2);
        const float u = (4.0f * k2) * w2;
        const float numerator = (a2 * u + t) + 1.0f;
        const float denominator = (t + u) + 1.0f;
        values[i] = static_cast<float>(std::log10(std::sqrt(static_cast<double>(numerator / denominator))));
    }
    return true;
}
