/*
 * Turns knob positions into the curve of a peaking filter. PrototypeFor reduces the mapped Q and
 * gain to two squared coefficients, PowerRatio evaluates the response from them at a frequency
 * relative to the centre, and Value takes its logarithm. GetCurve runs that chain once per bin, so
 * the coefficients are computed a single time per curve.
 */
#include "EqCurveCalculator.h"

#include "TamselEqKnobMaps.h"

#include <cmath>

EqCurveCalculator::Prototype EqCurveCalculator::PrototypeFor(int qPosition, int depthPosition)
{
    TamselEqKnobMaps maps;
    const float q = maps.MapFromQKnob(qPosition);
    const float gainDb = maps.MapFromGainKnob(depthPosition);

    const float a = static_cast<float>(std::pow(10.0, static_cast<double>(gainDb / 20.0f)));
    const float twoQ = q + q;
    const float k = static_cast<float>(1.0 / (static_cast<double>(twoQ) * std::sqrt(static_cast<double>(a))));
    Prototype prototype;
    prototype.a2 = a * a;
    prototype.k2 = k * k;
    return prototype;
}

float EqCurveCalculator::Prototype::PowerRatio(float w) const
{
    const float w2 = w * w;
    const float t = (-2.0f * w2) + (w2 * w2);
    const float u = (4.0f * k2) * w2;
    // Since t + 1 is (1 - w^2)^2, it vanishes at the centre: w = 1 gives t = -1 and leaves a2 * u
    // over u, which is a2.
    const float numerator = (a2 * u + t) + 1.0f;
    const float denominator = (t + u) + 1.0f;
    return numerator / denominator;
}

float EqCurveCalculator::Prototype::Value(float w) const
{
    return static_cast<float>(std::log10(std::sqrt(static_cast<double>(PowerRatio(w)))));
}

bool EqCurveCalculator::GetCurve(CMeasureAudio::SamplingRate rate, CMeasureAudio::FFTSize size,
                                 float* values, int centreHz, int qPosition, int depthPosition,
                                 float& binWidth)
{
    if (values == nullptr || static_cast<unsigned>(size) == 0u)
        return false;

    binWidth = static_cast<float>(static_cast<unsigned>(rate)) / static_cast<float>(static_cast<unsigned>(size));

    const Prototype prototype = PrototypeFor(qPosition, depthPosition);
    const float centre = static_cast<float>(centreHz);

    // At w = 0 the power ratio is 1, whose logarithm is 0, so the loop can start at bin 1.
    values[0] = 0.0f;
    const unsigned count = static_cast<unsigned>(size);
    for (unsigned i = 1; i < count; ++i)
        values[i] = prototype.Value((binWidth * static_cast<float>(i)) / centre);
    return true;
}
