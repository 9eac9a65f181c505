#pragma once

#include "MeasureAudio.h"

// The fractional-octave smoothing as a plain walk through every window, point by point: the
// reference the driver's SmoothData must match bit for bit.
namespace plain
{
void Smooth(CMeasureAudio::Smooth width, CRTAData& source, CRTAData& target);
}
