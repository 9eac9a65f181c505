/*
 * Turns knob positions into Q and depth by table lookup, and stored filter values into positions
 * by threshold tests. The two directions share no state: only MapToKnobs feeds the KnobSetting
 * calls, which until then work on the constructor's zeros.
 */
#include "TamselEqKnobMaps.h"

const int TamselEqKnobMaps::kMarkedFrequencies[32] = {40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60,
                                                      63, 66, 68, 70, 75, 80, 85, 90, 95, 100, 105,
                                                      110, 120, 140, 160, 180, 200, 220, 240, 260, 280};

namespace
{
// Indexed by position - 1; Q falls as the position rises, so position 6 gives the widest cut.
const float kQValues[6] = {60.0f, 40.0f, 25.0f, 17.5f, 12.5f, 7.5f};
const float kDepthDb[6] = {-1.5f, -4.5f, -7.5f, -10.5f, -13.5f, -16.5f};
} // namespace

float TamselEqKnobMaps::MapFromQKnob(int position) const
{
    // The range check guards the array index: position 3 reads entry 2, Q 25.
    return (position >= 1 && position <= 6) ? kQValues[position - 1] : 0.0f;
}

float TamselEqKnobMaps::MapFromGainKnob(int position) const
{
    return (position >= 1 && position <= 6) ? kDepthDb[position - 1] : 0.0f;
}

bool TamselEqKnobMaps::MapToKnobs(int frequencyHz, float q, float gainDb)
{
    m_frequencyHz = frequencyHz;
    m_q = q;
    m_gainDb = gainDb;
    return true;
}

int TamselEqKnobMaps::KnobSettingFreq() const
{
    return m_frequencyHz;
}

int TamselEqKnobMaps::KnobSettingQ() const
{
    if (m_q < 7.5f)
        return 6;
    if (m_q < 12.5f)
        return 5;
    if (m_q < 17.5f)
        return 4;
    if (m_q < 25.0f)
        return 3;
    if (m_q < 40.0f)
        return 2;
    return 1;
}

int TamselEqKnobMaps::KnobSettingGain() const
{
    if (m_gainDb > -1.5f)
        return 1;
    if (m_gainDb > -4.5f)
        return 2;
    if (m_gainDb > -7.5f)
        return 3;
    if (m_gainDb > -10.5f)
        return 4;
    if (m_gainDb > -13.5f)
        return 5;
    return 6;
}
