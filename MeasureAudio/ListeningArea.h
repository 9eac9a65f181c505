#pragma once

#include "MeasuredPower.h"

#include <vector>

// One speaker measured at several microphone positions around the listening spot. Below 300 Hz
// a room's response changes from one spot to the next, so the answer is worked out for the
// area: its curve is the measurement's own chain applied to the positions' mean power. Each
// position's own curve tells which features belong to the room and which to one spot.
class CListeningArea
{
public:
    // Incomplete measurements count as silence; none as one silent position.
    explicit CListeningArea(const std::vector<SMeasuredPower>& positions);

    int Positions() const { return m_positions; }
    // Per line 0 .. CPowerCurve::LastLine(), in dB / 20 relative to each curve's own band mean:
    // the area's curve, and the lowest and highest of the positions' curves.
    const std::vector<double>& Curve() const { return m_curve; }
    const std::vector<double>& Lowest() const { return m_lowest; }
    const std::vector<double>& Highest() const { return m_highest; }

    // The largest spread between the positions' curves over 40-280 Hz, in dB, and the
    // frequency of the line where it is (0 and the band's first line for one position).
    double LargestSpreadDb() const { return m_spreadDb; }
    // Each position's own flatness, as the suggestion measures it (dB over 40-280 Hz).
    const std::vector<double>& FlatnessDb() const { return m_flatnessDb; }
    double LargestSpreadHz() const { return m_spreadHz; }

private:
    int m_positions = 0;
    std::vector<double> m_curve;
    std::vector<double> m_lowest;
    std::vector<double> m_highest;
    std::vector<double> m_flatnessDb;
    double m_spreadDb = 0.0;
    double m_spreadHz = 0.0;
};
