#pragma once

#include <vector>

// Where flatness is judged: the 40-280 Hz band at kPoints frequencies 40 * 7^(k / 67), a
// logarithmic grid of about 1/24 octave with both band edges on it, a curve read linearly between
// its lines. Flatness is the standard deviation of a curve over these points, in dB.
class CFlatnessGrid
{
public:
    static constexpr int kPoints = 68;

    // The kPoints frequencies in Hz, rising.
    static const float* Hz();

    // The lines the grid reads of a curve on the measurement's lines.
    static int FirstLine();
    static int LastLine();

    // The grid's values of a curve given on lines FirstLine() .. LastLine() (indexed by line).
    static void Sample(const double* lines, double* out);

    // Standard deviation in dB of kPoints values in dB / 20; not finite if a value is not.
    static float DeviationDb(const double* values);

    // The grid's values of the curve the measurement's chain makes of `amplitude` (per line, the
    // root of the power) times `ratios` (null: none), before the band's mean is taken off.
    // `scratch` is reused between calls.
    static void FromPower(const double* amplitude, const double* ratios, std::vector<double>& scratch, double* out);
};
