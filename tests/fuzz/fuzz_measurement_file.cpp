// A file the user opens as a measurement: any bytes give a curve that keeps the reader's
// promises, or a reason; and the curve feeds the graph without harm.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "app/MeasurementFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto result = MeasurementFile::parse(juce::MemoryBlock(data, size));
    if (! result.ok())
        return 0;

    const auto& curve = result.curve;
    FUZZ_EXPECT(curve.frequencies.size() == curve.levels.size());
    FUZZ_EXPECT(curve.frequencies.size() >= MeasurementFile::minPoints);
    for (int i = 0; i < curve.frequencies.size(); ++i)
    {
        const double f = curve.frequencies[i];
        FUZZ_EXPECT(f >= MeasurementFile::lowestHz && f <= MeasurementFile::highestHz);
        FUZZ_EXPECT(i == 0 || f > curve.frequencies[i - 1]);
        FUZZ_EXPECT(std::isfinite(curve.levels[i]));
    }

    // What the graph does with an opened file.
    juce::Array<float> grid;
    for (float hz = 10.0f; hz < 600.0f; hz *= 1.1f)
        grid.add(hz);
    auto levels = MeasurementFile::resample(curve, grid);
    FUZZ_EXPECT(levels.size() == grid.size());
    MeasurementFile::levelToBandMean(levels, grid);
    return 0;
}
