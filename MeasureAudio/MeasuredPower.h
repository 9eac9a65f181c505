#pragma once

#include "MeasurementGrid.h"

#include <cmath>
#include <vector>

// The power a measurement took on the first SMeasurementGrid::kPowerLines lines of its transform,
// before any smoothing: the mean over its blocks, and each block's own, which are independent
// estimates of the same room and so tell how far the mean can be trusted.
struct SMeasuredPower
{
    std::vector<double> averaged;             // per line: the mean of the blocks' squared magnitudes
    std::vector<std::vector<float>> blocks;   // per block, the same lines (may be empty)

    // kPowerLines finite, non-negative values in the mean and in every block.
    bool IsComplete() const
    {
        if (averaged.size() != static_cast<size_t>(SMeasurementGrid::kPowerLines))
            return false;
        for (double p : averaged)
            if (!(p >= 0.0) || !std::isfinite(p))
                return false;
        for (const std::vector<float>& block : blocks)
        {
            if (block.size() != averaged.size())
                return false;
            for (float p : block)
                if (!(p >= 0.0f) || !std::isfinite(p))
                    return false;
        }
        return true;
    }
};
