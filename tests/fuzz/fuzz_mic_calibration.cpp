// A microphone calibration file the user chooses: any bytes give a calibration that keeps the
// reader's promises, or a reason; it survives being kept as text, and correcting a measurement
// with it leaves the power finite and non-negative.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "audio/MicCalibration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto result = MicCalibration::parse(juce::MemoryBlock(data, size));
    if (! result.ok())
        return 0;

    const auto& c = result.calibration;
    FUZZ_EXPECT(! c.isEmpty());
    FUZZ_EXPECT(c.frequencies.size() == c.deviationsDb.size());
    FUZZ_EXPECT(c.frequencies[0] <= MicCalibration::highestUsefulHz);
    for (int i = 0; i < c.frequencies.size(); ++i)
    {
        FUZZ_EXPECT(c.frequencies[i] > 0.0 && std::isfinite(c.frequencies[i]));
        FUZZ_EXPECT(i == 0 || c.frequencies[i] > c.frequencies[i - 1]);
        FUZZ_EXPECT(std::abs(c.deviationsDb[i]) <= MicCalibration::maxDeviationDb);
    }

    const auto kept = c.toText();
    const auto again = MicCalibration::parse(juce::MemoryBlock(kept.toRawUTF8(), kept.getNumBytesAsUTF8()));
    FUZZ_EXPECT(again.ok());
    FUZZ_EXPECT(again.calibration.frequencies == c.frequencies);
    FUZZ_EXPECT(again.calibration.deviationsDb == c.deviationsDb);

    SMeasuredPower power;
    power.averaged.assign(SMeasurementGrid::kPowerLines, 1.0);
    power.blocks.assign(2, std::vector<float>(SMeasurementGrid::kPowerLines, 1.0f));
    c.correct(power);
    FUZZ_EXPECT(power.IsComplete());
    return 0;
}
