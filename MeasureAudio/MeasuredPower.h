#pragma once

#include "MeasurementGrid.h"

#include <algorithm>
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

    // Measurements of the same room taken as one: their blocks together, and the mean over all
    // of them (each measurement weighing by its blocks; at least one).
    static SMeasuredPower Pooled(const std::vector<SMeasuredPower>& measurements)
    {
        SMeasuredPower pooled;
        double weights = 0.0;
        for (const SMeasuredPower& m : measurements)
        {
            const double weight = static_cast<double>(std::max<size_t>(m.blocks.size(), 1));
            if (pooled.averaged.size() < m.averaged.size())
                pooled.averaged.resize(m.averaged.size(), 0.0);
            for (size_t i = 0; i < m.averaged.size(); ++i)
                pooled.averaged[i] += weight * m.averaged[i];
            weights += weight;
            pooled.blocks.insert(pooled.blocks.end(), m.blocks.begin(), m.blocks.end());
        }
        for (double& p : pooled.averaged)
            p /= weights;
        return pooled;
    }
};
