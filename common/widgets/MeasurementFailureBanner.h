// The line under the measurement step's graph that says, after a failed measurement, why it
// failed and what to check. It stays until the next measurement starts.
#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/MeasurementOutcome.h"

class MeasurementFailureBanner : public juce::Component
{
public:
    MeasurementFailureBanner();
    ~MeasurementFailureBanner() override;

    /** The sentence for a measurement's outcome; empty for a success. */
    static juce::String describe (MeasurementOutcome outcome);
    /** The sentence for a result code alone (see measurementOutcome), which cannot tell a
        device's causes apart. */
    static juce::String describe (int resultCode);

    /** Shows the sentence for the outcome; a success shows nothing. */
    void showFailure (MeasurementOutcome outcome);
    void showFailure (int resultCode);
    void clear();

    /** The sentence shown, empty while nothing is shown. */
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasurementFailureBanner)
};
