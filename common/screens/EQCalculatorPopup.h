// The EQ calculator: the speaker's three rear-panel knobs, a numeric spinner for each, and the
// curve of the cut filter that the chosen settings produce. After a measurement it also shows the
// measured curve, the curve predicted for the chosen setting and the suggested setting. Shown
// modally from the measurement step.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "widgets/QuarvelSpeakerSettingWidget.h"
#include "SettingSuggester.h"

class GraphView;
class SpeakerSetting;

class EQCalculatorPopup : public juce::Component,
                          public juce::Slider::Listener,
                          public juce::Button::Listener
{
public:
    /** measurement: the result record of the last valid measurement, or nullptr for none. The
        popup copies what it needs, so the record may change while the popup is open. */
    explicit EQCalculatorPopup (const SpeakerSetting* measurement = nullptr);
    ~EQCalculatorPopup() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* s) override;
    void buttonClicked (juce::Button* b) override;

    /** Turns the knobs and spinners to the suggested setting (with no cut: to the defaults). */
    void applySuggestion();

    bool hasMeasurement() const noexcept { return suggester != nullptr; }
    const SSuggestion& getSuggestion() const noexcept { return suggestion; }

    /** "flatness ±1.7 dB now → ±0.3 dB predicted" for the knobs' setting; empty without a measurement. */
    const juce::String& getFlatnessText() const noexcept { return flatnessText; }
    /** "80 Hz · Q 6 · depth 4" or "no cut needed"; empty without a measurement. */
    juce::String getSuggestionText() const;

    /** Recomputes and redraws the curve if forced or if the knobs' settings have changed. */
    void refreshGraph (bool force);

    /** Shows a new popup in a modal dialog centred on parent; returns when the dialog is closed. */
    static int showModally (juce::Component* parent);

    QuarvelSpeakerSettingWidget* getSettingWidget() const noexcept { return settingWidget.get(); }
    juce::Slider* getQSlider() const noexcept { return qSlider.get(); }
    juce::Slider* getFreqSlider() const noexcept { return freqSlider.get(); }
    juce::Slider* getDepthSlider() const noexcept { return depthSlider.get(); }
    GraphView* getGraphView() const noexcept { return graphView.get(); }
    juce::ImageButton* getSuggestedButton() const noexcept { return suggestedButton.get(); }

    static const char* eqcalculatorPopup_png;
    static const int eqcalculatorPopup_pngSize;
    static const char* suggested_png;
    static const int suggested_pngSize;
    static const char* suggestedOver_png;
    static const int suggestedOver_pngSize;
    static const char* suggestedDown_png;
    static const int suggestedDown_pngSize;

private:
    void setUpSpinner (juce::Slider* spinner, const juce::String& tooltip, double minimum, double maximum);
    void showSettings (const QuarvelSpeakerSettingWidget::Settings& settings);
    void refreshPrediction (const QuarvelSpeakerSettingWidget::Settings& settings);
    void paintSuggestion (juce::Graphics& g) const;

    QuarvelSpeakerSettingWidget::Settings lastSettings;
    std::unique_ptr<QuarvelSpeakerSettingWidget> settingWidget;
    std::unique_ptr<juce::Slider> qSlider;
    std::unique_ptr<juce::Slider> freqSlider;
    std::unique_ptr<juce::Slider> depthSlider;
    std::unique_ptr<GraphView> graphView;
    std::unique_ptr<juce::ImageButton> suggestedButton;
    juce::Image background;

    // Only with a measurement: its curve, what it suggests, and the curves on the graph's grid.
    std::unique_ptr<CSettingSuggester> suggester;
    SSuggestion suggestion;
    int measuredSpeaker = 0;
    juce::Array<float> curveFrequencies;
    juce::Array<float> measuredCurve;
    juce::Array<float> cutCurve;
    juce::Array<float> predictedCurve;
    juce::String flatnessText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQCalculatorPopup)
};

/** The dialog that hosts the popup; its close button (and Escape) only hides it, which ends
    the modal loop it runs. It shows its own tooltips: a tooltip window serves only the
    components of the window it lives in. */
class TempDlg : public juce::DialogWindow
{
public:
    TempDlg (const juce::String& title, const juce::Colour& backgroundColour, bool escapeKeyTriggersCloseButton);

    void closeButtonPressed() override;

private:
    juce::TooltipWindow tooltipWindow { this, 700 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempDlg)
};
