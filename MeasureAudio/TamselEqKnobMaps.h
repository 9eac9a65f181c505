#pragma once

// The rear-panel knob positions (1 to 6) and the filter values they stand for.
class TamselEqKnobMaps
{
public:
    // The 32 frequencies marked on the frequency knob, in Hz, rising.
    static const int kMarkedFrequencies[32];

    TamselEqKnobMaps() : m_frequencyHz(0), m_q(0.0f), m_gainDb(0.0f) {}

    // Position to value; positions outside 1 to 6 give 0.
    float MapFromQKnob(int position) const;
    float MapFromGainKnob(int position) const;

    // Value to position: stores the values, the KnobSetting* calls give the positions.
    bool MapToKnobs(int frequencyHz, float q, float gainDb);
    int KnobSettingFreq() const;
    int KnobSettingQ() const;
    int KnobSettingGain() const;

private:
    int m_frequencyHz;
    float m_q;
    float m_gainDb;
};
