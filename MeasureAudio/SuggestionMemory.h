#pragma once

#include "MeasuredPower.h"
#include "SettingSuggester.h"

#include <optional>
#include <vector>

// What one speaker was last suggested, and the measurements of the same room that suggestion
// rests on, so that measuring the same room again gives the same answer.
//
// One measurement alone keeps an earlier cut while it cannot tell it from the best
// (CSettingSuggester::SuggestKeeping). That alone would also keep a poor first choice that the
// noise of one measurement happened to favour: each later measurement is as unsure as the first.
// So the measurements that agreed with the earlier suggestion are pooled, their blocks together,
// and the earlier cut stands only while the pool cannot tell it from the best either. Settings
// that really tie stay tied however many blocks are pooled; a real lag shows more plainly with
// each measurement. A measurement that alone tells the earlier cut apart (the room or the
// microphone changed) starts the pool afresh.
class CSuggestionMemory
{
public:
    // Measurements pooled at most (the oldest go first); enough that a lag of a third of one
    // measurement's uncertainty shows, few enough that a slow drift of the room is followed.
    static constexpr size_t kMostPooled = 10;
    // The pool keeps the earlier cut while its lag on the best is within this many of its
    // jackknife uncertainties (about 1.3 real ones) plus kToleratedLagDb. Unlike one
    // measurement's, the pool's estimate of a lag settles as it grows, so the tighter line does
    // not let the answer wander between settings that tie, while a real lag crosses it within a
    // few measurements. A lag of a tenth of a dB, which no listener hears and re-measurements do
    // not rank reliably, never moves the answer. On synthetic rooms with a measurement's noise
    // (20 series of 10 measurements each), 2 and 0.1 dB kept the same setting 9 times in 10 in
    // 15-18 series of each room and moved a first choice 0.38 dB off the best to the best; 3
    // without a tolerance kept a narrow peak's in 12 only, and 2 with 0.15 dB never moved it.
    static constexpr double kPoolUncertainties = 2.0;
    static constexpr double kToleratedLagDb = 0.1;

    // The suggestion for a new measurement of this speaker, which it then remembers.
    // `measurement` is the suggester made from `power`; for an incomplete power, the one made
    // from the measured curve, which suggests afresh and starts the pool afresh.
    SSuggestion Next(const SMeasuredPower& power, const CSettingSuggester& measurement);
    SSuggestion Next(const SMeasuredPower& power) { return Next(power, CSettingSuggester(power)); }

    // The knobs may have been turned: the next measurement chooses afresh.
    void Forget();

    const std::optional<SKnobSetting>& Earlier() const { return m_earlier; }
    // The measurements the earlier suggestion was last judged on (0 when none).
    size_t Pooled() const { return m_sameRoom.size(); }

private:
    std::optional<SKnobSetting> m_earlier;
    std::vector<SMeasuredPower> m_sameRoom;
};
