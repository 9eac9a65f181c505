#pragma once

#include "MeasuredPower.h"

#include <memory>
#include <vector>

// One rear-panel setting. frequencyHz is one of the 32 marked frequencies of the frequency knob
// (40 42 44 46 48 50 52 54 56 58 60 63 66 68 70 75 80 85 90 95 100 105 110 120 140 160 180 200
// 220 240 260 280), q/depth positions 1..6. frequencyHz == 0 means "no cut".
struct SKnobSetting
{
    int frequencyHz = 0;
    int qPosition = 0;
    int depthPosition = 0;
    bool IsCut() const { return frequencyHz > 0; }
};

struct SSuggestion
{
    SKnobSetting setting;             // frequencyHz 0: no cut needed
    float flatnessNowDb = 0.0f;       // std dev (dB) of the measured curve, 40-280 Hz, 1/24-octave grid
    float flatnessPredictedDb = 0.0f; // the same for the predicted curve (equals Now for no cut)
    SKnobSetting bestScoring;         // the setting that scored best, before a gentler one as good was chosen
    bool keptEarlier = false;         // the earlier suggestion stood (SuggestKeeping)
    // Measurements of the same room the earlier suggestion was judged on, this one among them
    // (CSuggestionMemory), and whether together they told it apart from the best, so that it
    // gave way although this measurement alone would have kept it.
    int measurementsJudged = 1;
    bool gaveWay = false;
    // Made from several microphone positions, the flatnesses above are the mean of the positions'.
    int positions = 1;
    float worstPositionNowDb = 0.0f;       // the least flat position's measured flatness
    float worstPositionPredictedDb = 0.0f; // and its predicted one, with the suggested setting
};

// Finds the knob setting that flattens a measured curve most, by trying every one.
//
// A candidate is judged by the curve a measurement would show with the cut in place.
//
// Made from a measurement's power (the program's own measurements), the prediction is the
// measurement's own chain applied to the measured power times the power each line of the
// transform will see of the cut (CExpectedCutPower): exactly what a re-measurement averages to.
// The blocks' own powers tell how far apart two candidates must be to be told apart: a jackknife
// over the blocks gives each near-best candidate's uncertainty against the best, and candidates
// within it count as equally good.
//
// Made from a curve alone (an opened file), the prediction is the curve plus the cut put through
// the same third-octave smoothing. A narrow cut shows much shallower through that window than the
// filter itself (a Q 7.5, -16.5 dB cut at 80 Hz measures as about -10 dB); adding the filter's
// own response instead would promise dips no re-measurement shows.
class CSettingSuggester
{
public:
    static const int (&kMarkedFrequencies)[32];   // the frequency knob's marks
    static constexpr int kPositions = 6;
    static constexpr int kSettings = 32 * kPositions * kPositions;

    // The 40-280 Hz band is sampled at kGridPoints frequencies 40 * 7^(k / 67): a logarithmic
    // grid of about 1/24 octave with both band edges on it.
    static constexpr int kGridPoints = 68;   // CFlatnessGrid::kPoints
    static constexpr float kBandLowHz = 40.0f;
    static constexpr float kBandHighHz = 280.0f;

    // Candidates within this many dB of the best count as equally good (at least; from power,
    // also those within their uncertainty).
    static constexpr float kTieDb = 0.05f;
    // From power: the candidates this close to the best get their uncertainty worked out.
    static constexpr float kShortlistDb = 1.0f;
    // A cut that improves the flatness by less than this is not worth turning knobs for.
    static constexpr float kWorthwhileDb = 0.5f;
    // An earlier suggestion stands while the measurement cannot tell it apart by more than this
    // many of its jackknife uncertainties: about three real ones, as rig campaigns found the
    // jackknife understating the run-to-run spread by up to 1.6 times. So a suggestion changes
    // only when a measurement is all but sure the earlier one is worse. On synthetic rooms with a
    // measurement's noise, five kept the same setting 9 times in 10 in 18-20 of 20 series of
    // each room, the kept settings as flat on average as fresh choices within 0.03 dB; four kept
    // it in 18 of 20, three in 14-18. On the rig, four still let a narrow peak's suggestion
    // wander in one campaign of two; five held in both.
    static constexpr double kKeepUncertainties = 5.0;

    // `measured`: processed spectrum (dB / 20, relative to the 40-280 Hz mean), value i at
    // i * lineSpacingHz Hz, `size` values (the engine's record: 16384 values, 44100/16384 Hz).
    // The suggester copies what it needs. Values that are not finite count as 0 in the search.
    CSettingSuggester(const float* measured, int size, float lineSpacingHz);
    // A measurement's power (see SMeasuredPower); an incomplete one counts as silence.
    explicit CSettingSuggester(const SMeasuredPower& power);
    // Measurements of one speaker at several microphone positions around the listening spot
    // (incomplete ones count as silence; none as one silent position). The measured curve is the
    // listening area's: the chain applied to the positions' mean power. A setting is judged by
    // the mean of the positions' predicted flatnesses, so a cut that helps one spot and harms the
    // others loses; its uncertainty combines the positions' own.
    explicit CSettingSuggester(const std::vector<SMeasuredPower>& positions);
    ~CSettingSuggester();
    CSettingSuggester(const CSettingSuggester&) = default;
    CSettingSuggester& operator=(const CSettingSuggester&) = default;

    // Exhaustive search over 32 x 6 x 6 settings + no cut. No cut unless the best setting improves
    // the flatness by at least kWorthwhileDb. Among the settings that do and that are as good as
    // the best (within kTieDb, or from power within their uncertainty), the gentlest: the
    // shallowest depth, then the widest Q (highest position), then (from power) the mark nearest
    // the peak the best setting cuts, then the flattest.
    SSuggestion Suggest() const;

    // The same search for a speaker that was last suggested `earlier`, so that measuring the same
    // room again gives the same answer. Made from power, an earlier cut stands while this
    // measurement cannot tell it apart (within `uncertainties` of the uncertainty of each
    // difference): it lags the best by no more than that (plus `toleratedLagDb`), and its gain
    // falls short of kWorthwhileDb by no more than that. Otherwise, for an earlier "no cut", and
    // always when made from a curve (which carries no uncertainty), as Suggest().
    SSuggestion SuggestKeeping(const SKnobSetting& earlier, double uncertainties = kKeepUncertainties,
                               double toleratedLagDb = 0.0) const;

    // Flatness (dB) of the predicted curve for `setting` (no cut: the measured curve itself);
    // from several positions, the mean of theirs. Any centre frequency above 0 is allowed; knob
    // positions are taken within 1 to 6.
    float FlatnessDb(const SKnobSetting& setting) const;

    // For `count` frequencies in Hz (> 0), each in dB / 20: the measured curve (interpolated),
    // the cut of `setting` (the same analog prototype as EqCurveCalculator; 0 for no cut) and the
    // predicted curve (see the class comment). From a curve the prediction is referred again to
    // its own 40-280 Hz mean taken on the 1/24-octave grid, so it matches FlatnessDb; from power
    // it is the chain's own curve. Any output pointer may be null.
    void Curves(const SKnobSetting& setting, const float* frequenciesHz, int count,
                float* measuredOut, float* cutOut, float* predictedOut) const;

    // The cut of `setting` as a measurement shows it (third-octave smoothed), in dB / 20, at
    // `count` frequencies: what Curves adds to the measured curve.
    void CutAsMeasured(const SKnobSetting& setting, const float* frequenciesHz, int count, float* out) const;

    struct SCutTable;

private:
    // The measured curve on the grid (values that are not finite as 0) and its sums.
    void SampleMeasuredOnGrid();
    float PowerScore(const double* amplitude, const double* ratios, std::vector<double>& scratch) const;   // infinite when not finite
    float AreaScore(const double* ratios, std::vector<double>& scratch) const;   // the positions' mean
    float WorstPositionScore(const double* ratios, std::vector<double>& scratch) const;
    float PowerFlatness(const SKnobSetting& setting) const;
    std::vector<double> PredictedFromPower(const SKnobSetting& setting) const;
    SSuggestion SuggestFromPower(const SKnobSetting* earlier, double keepUncertainties, double toleratedLagDb) const;
    std::vector<double> MeasuredCutLines(const SKnobSetting& setting, int lines) const;
    double Interpolate(const std::vector<double>& lines, float hz) const;
    double MeasuredAt(float hz) const;
    float FlatnessOfGrid(const double* cutOnGrid) const;
    float FlatnessOfTableEntry(int index) const;
    static int TableIndex(const SKnobSetting& setting);

    float m_spacing;
    std::vector<float> m_measured;       // the lines as given
    std::vector<double> m_gridMeasured;  // the measured curve on the grid, non-finite values as 0
    double m_sum = 0.0;
    double m_sumSquares = 0.0;
    std::shared_ptr<const SCutTable> m_cuts;

    // Made from power: the listening area's amplitude per line (the one position's, when only
    // one), and each position's amplitude and blocks' powers.
    struct SPosition
    {
        std::vector<double> amplitude;
        SMeasuredPower power;
    };
    bool m_fromPower = false;
    std::vector<double> m_amplitude;
    std::vector<SPosition> m_positions;
};
