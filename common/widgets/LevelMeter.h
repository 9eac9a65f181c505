// The microphone meter of the noise step: a bar with the average level, the peak beyond it and
// a mark at the held peak, the numbers in dBFS, and one line that warns of a silent or clipping
// microphone or a missing input. It idles, greyed, while no noise plays.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/InputLevelMeter.h"
#include "audio/InputLevelReading.h"

class LevelMeter : public juce::Component
{
public:
    /** The bar's scale in dBFS. */
    static constexpr double kScaleLowDb = -80.0;
    static constexpr double kScaleHighDb = 0.0;

    LevelMeter();
    ~LevelMeter() override;

    /** Live while the noise plays; going live after idling starts afresh. */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    /** Ignored while idle. */
    void addReading (const InputLevelReading& reading);

    const InputLevelMeter& getLevels() const noexcept { return levels; }

    /** "Peak -12.3 dBFS  Avg -24.1 dBFS", empty before the first reading and while idle. */
    juce::String getReadout() const;
    /** The warning shown, empty while there is none. */
    juce::String getWarningText() const;

    static juce::String warningText (InputLevelMeter::Warning warning);

    void paint (juce::Graphics& g) override;

private:
    float xOfDb (double db, juce::Rectangle<float> bar) const;

    InputLevelMeter levels;
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
