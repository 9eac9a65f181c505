// Wizard state 6: the room measurement. The user picks the speaker, measures, watches the progress
// bar and reads the measured response; a curve can be held for comparison with the next one.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "StateDelegator.h"

// These incomplete types are enough here because the class holds them through unique_ptr; code
// that uses what the getters return has to include the widget's own header.
class AudioRouteLine;
class ProgressSlider;
class GraphView;
class SuggestionBanner;

// The state machine handles this screen as a juce::Component and finds the entering and leaving
// hooks by dynamic_cast to StateDelegator, so both bases must stay public.
class StepSix : public juce::Component,
                public juce::Button::Listener,
                public StateDelegator
{
public:
    StepSix();
    // Has no body here: destroying the unique_ptr members needs the full widget types, which this
    // header does not have.
    ~StepSix() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Runs after the state number has changed and the previous screen has left, but before the
    // "StateChanged" message goes out.
    void enteringState() override;
    // Leaving does not end a measurement: endingAnalysis() can still arrive after this, so it must
    // work while the screen is not the current one.
    void exitingState() override;
    void buttonClicked (juce::Button* b) override;

    // The state machine asks for left, then for right, and takes anything else as both, so it does
    // not need this answer to choose the speaker.
    bool getIsCheckingBoth() const;
    bool getIsCheckingLeft() const;
    bool getIsCheckingRight() const;

    /** A measurement is about to start: lock the controls and drop the current curve. */
    void beginningAnalysis();
    /** The measurement has ended: unlock and show its result and suggested setting, if it is valid. */
    void endingAnalysis();

    bool areResultsValid() const noexcept { return resultsValid; }
    // The pointers from these getters stay owned by the screen: callers must not delete them or
    // keep them longer than the screen lives.
    juce::ImageButton* getFinishButton() const noexcept { return finishButton.get(); }
    juce::ImageButton* getBackButton() const noexcept { return backButton.get(); }
    juce::ImageButton* getMeasureButton() const noexcept { return measureButton.get(); }
    juce::ImageButton* getHoldButton() const noexcept { return holdButton.get(); }
    juce::ImageButton* getLeftCheckbox() const noexcept { return leftCheckbox.get(); }
    juce::ImageButton* getBothCheckbox() const noexcept { return bothCheckbox.get(); }
    juce::ImageButton* getRightCheckbox() const noexcept { return rightCheckbox.get(); }
    ProgressSlider* getLeftProgress() const noexcept { return leftProgress.get(); }
    ProgressSlider* getRightProgress() const noexcept { return rightProgress.get(); }
    ProgressSlider* getBothProgress() const noexcept { return bothProgress.get(); }
    GraphView* getGraphView() const noexcept { return graphView.get(); }
    juce::ImageButton* getEqCalculatorButton() const noexcept { return eqCalculatorButton.get(); }
    SuggestionBanner* getSuggestionBanner() const noexcept { return suggestionBanner.get(); }

    // A PNG contains zero bytes, so its length cannot be found from the data; each pointer has to
    // go with the size declared right after it.
    static const char* step6_png;
    static const int step6_pngSize;
    static const char* measure_png;
    static const int measure_pngSize;
    static const char* measure_over_png;
    static const int measure_over_pngSize;
    static const char* measure_down_png;
    static const int measure_down_pngSize;
    static const char* holdCurrentButton_png;
    static const int holdCurrentButton_pngSize;
    static const char* holdCurrentButtonOver_png;
    static const int holdCurrentButtonOver_pngSize;
    static const char* holdCurrentButtonDown_png;
    static const int holdCurrentButtonDown_pngSize;
    static const char* checkboxDim_png;
    static const int checkboxDim_pngSize;
    static const char* checkboxLit_png;
    static const int checkboxLit_pngSize;
    static const char* eqcalcButton_png;
    static const int eqcalcButton_pngSize;
    static const char* eqcalcButtonOver_png;
    static const int eqcalcButtonOver_pngSize;
    static const char* eqcalcButtonDown_png;
    static const int eqcalcButtonDown_pngSize;
    static const char* next_png;
    static const int next_pngSize;
    static const char* next_over_png;
    static const int next_over_pngSize;
    static const char* next_down_png;
    static const int next_down_pngSize;
    static const char* back_png;
    static const int back_pngSize;
    static const char* back_over_png;
    static const int back_over_pngSize;
    static const char* back_down_png;
    static const int back_down_pngSize;

    /** The line that says which audio devices the runs use. */
    AudioRouteLine* getRouteLine() const noexcept { return routeLine.get(); }

private:
    // Members go in reverse order and before the Component base, so a child widget that detaches
    // itself while being destroyed still finds its parent intact.
    std::unique_ptr<AudioRouteLine> routeLine;
    // False from the start, so a screen that has not measured yet claims no result.
    bool resultsValid = false;
    std::unique_ptr<juce::ImageButton> finishButton;
    std::unique_ptr<juce::ImageButton> backButton;
    std::unique_ptr<juce::ImageButton> measureButton;
    std::unique_ptr<juce::ImageButton> holdButton;
    std::unique_ptr<juce::ImageButton> leftCheckbox;
    std::unique_ptr<juce::ImageButton> bothCheckbox;
    std::unique_ptr<juce::ImageButton> rightCheckbox;
    std::unique_ptr<ProgressSlider> leftProgress;
    std::unique_ptr<ProgressSlider> rightProgress;
    std::unique_ptr<GraphView> graphView;
    std::unique_ptr<ProgressSlider> bothProgress;
    std::unique_ptr<juce::ImageButton> eqCalculatorButton;
    std::unique_ptr<SuggestionBanner> suggestionBanner;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSix)
};
