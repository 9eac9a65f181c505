#pragma once

#include <vector>

// What a noise measurement will see of a knob cut on each line of its transform.
//
// The transform takes kTransformSize samples with no taper, so a line does not sample the filter
// at its centre frequency: its expected power is the filter's power response weighted by the
// rectangular window's kernel (the Fejér kernel, sin^2(pi u) / (N^2 sin^2(pi u / N)) at u lines
// from the line), which reaches over the neighbouring lines. A cut narrower than one line
// (Q 60 at 40 Hz is 0.7 Hz wide, a line 2.7 Hz) shows far shallower than the filter, and how
// much depends on where its centre falls between two lines.
class CExpectedCutPower
{
public:
    // Lines of the table: the third-octave windows of the 40-280 Hz band end below line 118.
    static constexpr int kTableLines = 128;

    // Amplitude ratios (the square root of the expected power ratio) of lines 0 .. count-1 of
    // the cut with the analog prototype of EqCurveCalculator for these knob positions (1 to 6),
    // centred on `centreHz`. Positions outside 1 to 6, or a centre of 0 or less: no cut (all 1).
    static std::vector<double> AmplitudeRatios(double centreHz, int qPosition, int depthPosition, int count);

    // The ratios of every marked setting for lines 0 .. kTableLines-1, built on first use (about
    // a fifth of a second) and kept: row (f * 6 + q - 1) * 6 + depth - 1 for the f-th marked
    // frequency of TamselEqKnobMaps, kTableLines values each.
    static const double* TableRow(int row);
    // Builds the table now if it is not built yet, so that its first use later costs nothing.
    static void Prepare();
    static constexpr int kRows = 32 * 6 * 6;
    // The row of a marked setting, or -1 for any other.
    static int RowOf(int frequencyHz, int qPosition, int depthPosition);
};
