#pragma once

// The measurement's own processing of averaged power into the curve it shows, on the first
// SMeasurementGrid::kPowerLines lines: per line the root of the power, the third-octave smoothing
// (the mean of the amplitudes inside a line's window, the line itself counted twice), log10, and
// the band's mean taken off (the lines above 40 Hz up to the first above 280 Hz). It follows the
// driver line for line, so a curve worked out from power with a cut applied is the curve a
// measurement with that cut in place shows.
class CPowerCurve
{
public:
    // Lines 1 .. LastLine() have their whole window inside the power lines.
    static int LastLine();
    // The lines the band mean is taken over.
    static int BandFirstLine();
    static int BandLastLine();
    // The window of line i (1 <= i <= LastLine()): lines WindowLow(i) .. WindowHigh(i).
    static int WindowLow(int line);
    static int WindowHigh(int line);

    // log10 of the smoothed amplitude of lines first .. last (1 <= first, last <= LastLine()),
    // into out[first .. last]; `amplitude` holds kPowerLines values (or at least up to the
    // window of `last`), `prefix` is scratch of kPowerLines + 1 values.
    static void LogSmoothed(const double* amplitude, int first, int last, double* prefix, double* out);

    // The whole curve: out[i] for i in 0 .. kPowerLines-1 in dB / 20 relative to the band mean,
    // 0 at line 0 and past LastLine(). `amplitude` holds kPowerLines values.
    static void Curve(const double* amplitude, double* out);
};
