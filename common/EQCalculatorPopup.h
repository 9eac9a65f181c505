// The EQ calculator: the speaker's three rear-panel knobs, a numeric spinner for each, and the
// curve of the cut filter that the chosen settings produce. Shown modally from the measurement step.
#pragma once
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>
#include "QuarvelSpeakerSettingWidget.h"

class GraphView;

class EQCalculatorPopup : public juce::Component,
                          public juce::Slider::Listener
{
public:
    EQCalculatorPopup();
    ~EQCalculatorPopup() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* s) override;

    /** Recomputes and redraws the curve if forced or if the knobs' settings have changed. */
    void refreshGraph (bool force);

    /** Shows a new popup in a modal dialog centred on parent; returns when the dialog is closed. */
    static int showModally (juce::Component* parent);

    QuarvelSpeakerSettingWidget* getSettingWidget() const noexcept { return settingWidget.get(); }
    juce::Slider* getQSlider() const noexcept { return qSlider.get(); }
    juce::Slider* getFreqSlider() const noexcept { return freqSlider.get(); }
    juce::Slider* getDepthSlider() const noexcept { return depthSlider.get(); }
    GraphView* getGraphView() const noexcept { return graphView.get(); }

    static const char* eqcalculatorPopup_png;
    static const int eqcalculatorPopup_pngSize;

private:
    void setUpSpinner (juce::Slider* spinner, const juce::String& tooltip, double minimum, double maximum);

    QuarvelSpeakerSettingWidget::Settings lastSettings;
    std::unique_ptr<QuarvelSpeakerSettingWidget> settingWidget;
    std::unique_ptr<juce::Slider> qSlider;
    std::unique_ptr<juce::Slider> freqSlider;
    std::unique_ptr<juce::Slider> depthSlider;
    std::unique_ptr<GraphView> graphView;
    juce::Image background;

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
