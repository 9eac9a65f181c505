#pragma once

#include "MeasuredPower.h"
#include "SettingSuggester.h"

#include <optional>
#include <vector>

// What one speaker was last suggested, and the measurements of the same room taken since, so
// that measuring the same room again gives the same answer.
//
// One measurement alone keeps an earlier cut while it cannot tell it from the best
// (CSettingSuggester::SuggestKeeping). That alone would also keep a poor first choice that the
// noise of the first measurement happened to favour: each later measurement is as unsure as the
// first. So the measurements that agreed with the earlier suggestion are pooled, their blocks
// together, and the earlier cut stands only while the pool cannot tell that it lags the best.
// The measurement a suggestion came from is never in its pool: it chose the suggestion because
// it scored best there, and would speak for it whatever the room. Settings that really tie stay
// tied however many blocks are pooled; a real lag shows more plainly with each measurement. A
// measurement that alone tells the earlier cut apart (the room or the microphone changed) starts
// afresh.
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
    // few measurements. A lag of a fifth of a dB, which no listener hears and re-measurements do
    // not rank reliably, never moves the answer. On synthetic rooms with a measurement's noise
    // (20 series of 10 measurements each), 2 and 0.2 dB kept the same setting 9 times in 10 in
    // 17-18 series of each room and moved a first choice 0.38 dB off the best to the best; with
    // 0.1 dB, 14-19. On the rig, 0.1 dB let two rooms' first choices give way after three or four
    // measurements of ten, 6 and 7 of 10 the same; 0.2 dB kept all three rooms' 10 of 10 and
    // still moved a first choice taken on a bell 15 Hz too high within three measurements.
    static constexpr double kPoolUncertainties = 2.0;
    static constexpr double kToleratedLagDb = 0.2;
    // The pool judges from the first measurement after the suggestion on, so that a poor first
    // choice gives way as early as the evidence allows: on the rig, waiting for two let a low
    // narrow mode's first choice stand through four measurements of ten.
    static constexpr size_t kLeastPooled = 1;

    // The suggestion for a new measurement of this speaker, which it then remembers.
    // `measurement` is the suggester made from `power`; for an incomplete power, the one made
    // from the measured curve, which suggests afresh and starts the pool afresh.
    SSuggestion Next(const SMeasuredPower& power, const CSettingSuggester& measurement);
    SSuggestion Next(const SMeasuredPower& power) { return Next(power, CSettingSuggester(power)); }

    // The knobs may have been turned: the next measurement chooses afresh.
    void Forget();

    const std::optional<SKnobSetting>& Earlier() const { return m_earlier; }
    // The measurements the earlier suggestion was last judged on, since it was made (0 when none).
    size_t Pooled() const { return m_sameRoom.size(); }

private:
    std::optional<SKnobSetting> m_earlier;
    std::vector<SMeasuredPower> m_sameRoom;
};
