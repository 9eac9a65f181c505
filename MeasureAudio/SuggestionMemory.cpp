#include "SuggestionMemory.h"

SSuggestion CSuggestionMemory::Next(const SMeasuredPower& power, const CSettingSuggester& measurement)
{
    if (!power.IsComplete())
    {
        Forget();
        const SSuggestion fresh = measurement.Suggest();
        m_earlier = fresh.setting;
        return fresh;
    }

    SSuggestion s = m_earlier ? measurement.SuggestKeeping(*m_earlier) : measurement.Suggest();
    if (!s.keptEarlier)
    {
        // A first measurement, or one that tells the earlier cut apart by itself (a new room):
        // a fresh choice, to be judged on the measurements that follow it.
        m_sameRoom.clear();
        m_earlier = s.setting;
        return s;
    }

    if (m_sameRoom.size() >= kMostPooled)
        m_sameRoom.erase(m_sameRoom.begin());
    m_sameRoom.push_back(power);
    s.measurementsJudged = static_cast<int>(m_sameRoom.size());
    if (m_sameRoom.size() < kLeastPooled)
        return s;

    const SSuggestion together =
        CSettingSuggester(SMeasuredPower::Pooled(m_sameRoom)).SuggestKeeping(*m_earlier, kPoolUncertainties, kToleratedLagDb);
    if (!together.keptEarlier)
    {
        // The pool is sure the earlier cut lags: its own choice, told in this measurement's
        // numbers, as the graph shows this measurement. The pool chose it, so only the
        // measurements after it may judge it.
        s.keptEarlier = false;
        s.gaveWay = true;
        s.setting = together.setting;
        s.bestScoring = together.bestScoring;
        s.flatnessPredictedDb = together.setting.IsCut() ? measurement.FlatnessDb(together.setting) : s.flatnessNowDb;
        s.worstPositionPredictedDb = s.flatnessPredictedDb;
        m_sameRoom.clear();
    }
    m_earlier = s.setting;
    return s;
}

void CSuggestionMemory::Forget()
{
    m_earlier.reset();
    m_sameRoom.clear();
}
