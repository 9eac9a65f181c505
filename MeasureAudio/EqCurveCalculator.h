#pragma once

#include "MeasureAudio.h"

// Response of the rear-panel cut filter for given knob positions, as log10 of the
// magnitude ratio (dB / 20) over a linear frequency axis.
class EqCurveCalculator
{
public:
    EqCurveCalculator() {}
    ~EqCurveCalculator() {}

    // Writes `size` values; entry i lies at i * binWidth Hz. False, with nothing
    // changed, when `values` is null or `size` is 0.
    bool GetCurve(CMeasureAudio::SamplingRate rate, CMeasureAudio::FFTSize size, float* values,
                  int centreHz, int qPosition, int depthPosition, float& binWidth);
};
