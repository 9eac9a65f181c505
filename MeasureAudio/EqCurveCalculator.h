#pragma once

#include "MeasureAudio.h"

// Response of the rear-panel cut filter for given knob positions, as log10 of the
// magnitude ratio (dB / 20) over a linear frequency axis.
class EqCurveCalculator
{
public:
    // The analog prototype of the cookbook peaking filter for one Q and depth position, on the
    // axis normalised to the centre frequency (w = f / centre).
    struct Prototype
    {
        float a2 = 1.0f;   // squared linear gain at the centre
        float k2 = 0.0f;   // 1 / (4 Q^2 A), A the linear gain

        // |H(jw)|^2, rounded to float as in the curve.
        float PowerRatio(float w) const;
        // log10 |H(jw)|: the value GetCurve writes.
        float Value(float w) const;
    };

    EqCurveCalculator() {}
    ~EqCurveCalculator() {}

    static Prototype PrototypeFor(int qPosition, int depthPosition);

    // Writes `size` values; entry i lies at i * binWidth Hz. False, with nothing
    // changed, when `values` is null or `size` is 0.
    bool GetCurve(CMeasureAudio::SamplingRate rate, CMeasureAudio::FFTSize size, float* values,
                  int centreHz, int qPosition, int depthPosition, float& binWidth);
};
