#pragma once

// The grid every measurement is taken on, and the band its levels are referred to: the driver,
// the suggester, the engine's frequency table and the file reader all work on these.
struct SMeasurementGrid
{
    static constexpr unsigned int kSamplingRateHz = 44100;
    static constexpr unsigned int kTransformSize = 16384;
    // Lines of the transform lie this far apart (2.691650390625 Hz, exact in float).
    static constexpr float kLineSpacingHz = static_cast<float>(kSamplingRateHz) / static_cast<float>(kTransformSize);

    // A measured level is in dB relative to its mean over the lines above the low edge up to the
    // first line above the high edge.
    static constexpr float kReferenceLowHz = 40.0f;
    static constexpr float kReferenceHighHz = 280.0f;

    // The third-octave smoothing window around a line, as factors of its frequency: 2^(-1/6)
    // and 2^(1/6); a line lies inside when strictly between them.
    static constexpr float kThirdOctaveLower = 0.89125091f;
    static constexpr float kThirdOctaveUpper = 1.1220185f;

    // Lines of averaged power a measurement hands on besides its curve (0 to 689 Hz): the
    // third-octave windows of every graph point up to 500 Hz lie inside them, so a curve from
    // 20 to 500 Hz can be worked out again from the power alone.
    static constexpr int kPowerLines = 256;
};
