#pragma once

#include "MeasuredPower.h"
#include "SettingSuggester.h"

// What a new measurement of a speaker says about the knobs the user set after a suggestion.
//
// The change between the measurement the suggestion came from (before) and the new one (after)
// is compared with what every knob setting would have changed: the before power times the
// setting's expected cut power (CExpectedCutPower), through the measurement's chain, against the
// after curve. The setting whose prediction leaves the least mismatch is what the change looks
// like. As for the suggestion, settings whose mismatch lies within their uncertainty of the least
// (a jackknife over the blocks of both measurements) cannot be told apart from it: when the
// suggested setting or no cut is among them, the change looks like that; when both are, like the
// one whose flatness it came out nearer.
struct SSettingCheck
{
    enum class EOutcome
    {
        eWorks,         // looks like the suggestion, and the flatness came out as predicted
        eDiffers,       // looks like the suggestion, but the flatness is off the prediction
        eOtherSetting,  // looks like another setting
        eNoChange       // looks like no cut at all
    };

    EOutcome outcome = EOutcome::eNoChange;
    SKnobSetting suggested;
    SKnobSetting looksLike;            // frequency 0: no change
    float flatnessBeforeDb = 0.0f;     // of the measurement the suggestion came from
    float flatnessAfterDb = 0.0f;      // of the new one
    float flatnessPredictedDb = 0.0f;  // the suggested setting's, predicted from before
    float marginDb = 0.0f;             // how far after may lie from predicted and still count as it

    // Which knobs differ between what the change looks like and the suggestion.
    bool FrequencyDiffers() const { return looksLike.frequencyHz != suggested.frequencyHz; }
    bool QDiffers() const { return looksLike.qPosition != suggested.qPosition; }
    bool DepthDiffers() const { return looksLike.depthPosition != suggested.depthPosition; }
};

class CSettingCheck
{
public:
    // A setting's mismatch counts as the least when it lies within this many standard errors of
    // it, or this close. One standard error, as for the suggestion, called a correctly set knob
    // "another setting" 3 times in 20 and no cut at all "a cut" 10 times in 20 on synthetic
    // rooms measured with ten blocks; two, with the floor, almost never.
    static constexpr double kTieStandardErrors = 2.0;
    static constexpr float kLeastTieDb = 0.15f;
    // The flatness counts as predicted within three of its standard errors, and never closer than
    // this. The jackknife over blocks understates how far a re-measurement really moves by up to
    // 1.6 times, so three are about two real ones (19 times in 20). Two called the suggested
    // setting "off its prediction" in 15 of 384 checks of real measurements; three, in none.
    static constexpr double kMarginStandardErrors = 3.0;
    static constexpr float kLeastMarginDb = 0.2f;

    // How wide the ties and the margin are; the program uses the defaults, a campaign may weigh others.
    struct SRule
    {
        double tieStandardErrors = kTieStandardErrors;
        float leastTieDb = kLeastTieDb;
        double marginStandardErrors = kMarginStandardErrors;
        float leastMarginDb = kLeastMarginDb;
    };

    // Incomplete powers check nothing: no change, flatness 0.
    static SSettingCheck Check(const SMeasuredPower& before, const SMeasuredPower& after, const SKnobSetting& suggested);
    static SSettingCheck Check(const SMeasuredPower& before, const SMeasuredPower& after, const SKnobSetting& suggested,
                               const SRule& rule);
};
