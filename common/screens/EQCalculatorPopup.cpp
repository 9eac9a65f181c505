#include "screens/EQCalculatorPopup.h"
#include "widgets/GraphView.h"
#include "widgets/ImageButtons.h"
#include "audio/QuarvelAudioEngine.h"
#include "look/QuarvelSkin.h"
#include "audio/SpeakerSetting.h"
#include "widgets/SuggestionBanner.h"
#include "look/Wording.h"
#include "MeasurementGrid.h"

#include <vector>

namespace
{

// With a measurement the three curves share one grid: every whole hertz the graph shows. The graph
// places points by whole hertz, so a finer grid would only stack points on the same column.
const int gridLowHz = 20;
const int gridHighHz = 300;

// Where the suggestion is written, to the right of the knob strip, and the flatness read-out at
// the right end of the legend row (baselines, as in the artwork).
const int suggestionX = 618;
const int flatnessRight = 720;
const int flatnessBaseline = 532;
const juce::Rectangle<int> flatnessArea (380, 518, 345, 20);


SKnobSetting knobSettingOf (const QuarvelSpeakerSettingWidget::Settings& settings)
{
    SKnobSetting knobs;
    knobs.frequencyHz = settings.frequency;
    knobs.qPosition = settings.q;
    knobs.depthPosition = settings.depth;
    return knobs;
}
} // namespace

EQCalculatorPopup::EQCalculatorPopup (const SpeakerSetting* measurement)
{
    settingWidget = std::make_unique<QuarvelSpeakerSettingWidget>();
    addAndMakeVisible (*settingWidget);

    qSlider = std::make_unique<juce::Slider> (juce::String());
    addAndMakeVisible (*qSlider);
    setUpSpinner (qSlider.get(), "Type or spin the desired Q value...", 1.0, 6.0);
    freqSlider = std::make_unique<juce::Slider> (juce::String());
    addAndMakeVisible (*freqSlider);
    setUpSpinner (freqSlider.get(), "Type or spin the desired frequency value...", 40.0, 280.0);
    depthSlider = std::make_unique<juce::Slider> (juce::String());
    addAndMakeVisible (*depthSlider);
    setUpSpinner (depthSlider.get(), "Type or spin the desired depth value...", 1.0, 6.0);

    graphView = std::make_unique<GraphView>();
    addAndMakeVisible (*graphView);
    graphView->setName ("GraphView");

    background = juce::ImageCache::getFromMemory (eqcalculatorPopup_png, eqcalculatorPopup_pngSize);

    qSlider->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_AutoDirection);
    freqSlider->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_AutoDirection);
    depthSlider->setIncDecButtonsMode (juce::Slider::incDecButtonsDraggable_AutoDirection);

    settingWidget->addSliderListener (this);

    static const int drawnFreqs[] = { 20, 50, 100, 200, 300 };
    graphView->init (20.0f, 300.0f, juce::Array<int> (drawnFreqs, juce::numElementsInArray (drawnFreqs)));

    suggestedButton = std::make_unique<juce::ImageButton> ("Suggested");
    addChildComponent (*suggestedButton);
    suggestedButton->setTooltip ("Turn the knobs back to the suggested setting...");
    suggestedButton->addListener (this);
    quarvel::setButtonImages (suggestedButton.get(), false, quarvel::picture (suggested_png, suggested_pngSize),
                              quarvel::picture (suggestedOver_png, suggestedOver_pngSize),
                              quarvel::picture (suggestedDown_png, suggestedDown_pngSize));

    if (measurement != nullptr)
    {
        std::vector<float> spectrum (measurement->fftDataSize());
        measurement->getFFTData (spectrum.data());
        // A measurement of this program predicts from its power, as its suggestion did.
        if (measurement->power().IsComplete())
            suggester = std::make_unique<CSettingSuggester> (measurement->power());
        else
            suggester = std::make_unique<CSettingSuggester> (spectrum.data(), (int) spectrum.size(), SMeasurementGrid::kLineSpacingHz);
        suggestion = SuggestionBanner::suggestionIn (*measurement);
        measuredSpeaker = measurement->speaker();

        for (int hz = gridLowHz; hz <= gridHighHz; ++hz)
            curveFrequencies.add ((float) hz);
        measuredCurve.resize (curveFrequencies.size());
        suggester->Curves (SKnobSetting(), curveFrequencies.getRawDataPointer(), curveFrequencies.size(),
                           measuredCurve.getRawDataPointer(), nullptr, nullptr);

        // "No cut" has no knob positions to return to: the knobs stay where they always open.
        suggestedButton->setVisible (suggestion.setting.IsCut());
        applySuggestion();
    }

    refreshGraph (true);

    setSize (806, 569);
}

EQCalculatorPopup::~EQCalculatorPopup() = default;

void EQCalculatorPopup::setUpSpinner (juce::Slider* spinner, const juce::String& tooltip, double minimum,
                                      double maximum)
{
    spinner->setTooltip (tooltip);
    // Setting the range clamps the slider's initial 0 to the minimum, which is the knobs' default too.
    spinner->setRange (minimum, maximum, 1.0);
    spinner->setSliderStyle (juce::Slider::IncDecButtons);
    spinner->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 55, 27);
    spinner->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x83C7B183));
    spinner->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xFFC7B183));
    spinner->addListener (this);
}

void EQCalculatorPopup::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawImage (background, 0, 0, 806, 569, 0, 0, background.getWidth(), background.getHeight(), false);

    if (hasMeasurement())
        paintSuggestion (g);
}

void EQCalculatorPopup::paintSuggestion (juce::Graphics& g) const
{
    // Set like the captions on the left of the knob strip.
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldDark));
    g.setFont (QuarvelSkin::artworkFont (10.5f, true, 1.4f));
    g.drawSingleLineText ("SUGGESTED", suggestionX, 198);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artTextSoft));
    g.setFont (QuarvelSkin::artworkFont (10.5f));
    g.drawSingleLineText ("for " + Wording::speakerPhrase (measuredSpeaker), suggestionX, 213);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    g.setFont (QuarvelSkin::artworkFont (12.0f, true));
    g.drawSingleLineText (getSuggestionText(), suggestionX, 238);

    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artTextSoft));
    g.setFont (QuarvelSkin::artworkFont (11.0f));
    g.drawSingleLineText (flatnessText, flatnessRight, flatnessBaseline, juce::Justification::right);
}

juce::String EQCalculatorPopup::getSuggestionText() const
{
    if (! hasMeasurement())
        return {};

    if (! suggestion.setting.IsCut())
        return "no cut needed";

    return Wording::settingOnScreen (suggestion.setting);
}

void EQCalculatorPopup::buttonClicked (juce::Button* b)
{
    if (b == suggestedButton.get())
        applySuggestion();
}

void EQCalculatorPopup::applySuggestion()
{
    const QuarvelSpeakerSettingWidget::Settings defaults;

    if (! hasMeasurement() || ! suggestion.setting.IsCut())
    {
        showSettings (defaults);
        return;
    }

    showSettings ({ suggestion.setting.qPosition, suggestion.setting.frequencyHz, suggestion.setting.depthPosition });
}

void EQCalculatorPopup::showSettings (const QuarvelSpeakerSettingWidget::Settings& settings)
{
    // Both sides without notification, as when one follows the other; then one redraw.
    settingWidget->setSettings (settings, false);
    const auto shown = settingWidget->getSettings();
    qSlider->setValue (shown.q, juce::dontSendNotification);
    freqSlider->setValue (shown.frequency, juce::dontSendNotification);
    depthSlider->setValue (shown.depth, juce::dontSendNotification);
    refreshGraph (false);
}

void EQCalculatorPopup::resized()
{
    settingWidget->setBounds (226, 160, 368, 88);
    qSlider->setBounds (250, 260, 80, 26);
    freqSlider->setBounds (382, 260, 80, 26);
    depthSlider->setBounds (502, 260, 80, 26);
    graphView->setBounds (111, 322, 609, 176);
    suggestedButton->setBounds (suggestionX, 260, 118, 26);
}

void EQCalculatorPopup::sliderValueChanged (juce::Slider* s)
{
    // Each side is updated without notification, so the change does not bounce back.
    if (s->getParentComponent() == this)
    {
        const QuarvelSpeakerSettingWidget::Settings settings ((int) qSlider->getValue(),
                                                              (int) freqSlider->getValue(),
                                                              (int) depthSlider->getValue());
        settingWidget->setSettings (settings, false);
    }
    else if (s->getParentComponent() == settingWidget.get())
    {
        const auto settings = settingWidget->getSettings();
        qSlider->setValue (settings.q, juce::dontSendNotification);
        freqSlider->setValue (settings.frequency, juce::dontSendNotification);
        depthSlider->setValue (settings.depth, juce::dontSendNotification);
    }

    refreshGraph (false);
}

void EQCalculatorPopup::refreshGraph (bool force)
{
    const auto settings = settingWidget->getSettings();

    if (! force && settings == lastSettings)
        return;

    lastSettings = settings;

    if (hasMeasurement())
    {
        refreshPrediction (settings);
        return;
    }

    juce::Array<float> frequencies;
    juce::Array<float> curve = QuarvelAudioEngine::getInstance()->getSimulatedEQCurve (settings.frequency,
                                                                                      settings.q,
                                                                                      settings.depth,
                                                                                      frequencies);
    SpeakerSetting record;

    // The record copies its full length from the curve; a shorter curve (the simulation failed)
    // would be read past its end, so the graph then shows no curve at all.
    if (curve.size() < (int) record.fftDataSize())
    {
        graphView->refresh (false, nullptr, nullptr);
        return;
    }

    record.setSettings (settings.frequency, settings.q, settings.depth, curve.getRawDataPointer());
    graphView->refresh (true, &record, &frequencies);
}

void EQCalculatorPopup::refreshPrediction (const QuarvelSpeakerSettingWidget::Settings& settings)
{
    const SKnobSetting knobs = knobSettingOf (settings);
    const int n = curveFrequencies.size();
    cutCurve.resize (n);
    predictedCurve.resize (n);
    suggester->Curves (knobs, curveFrequencies.getRawDataPointer(), n, nullptr, cutCurve.getRawDataPointer(),
                       predictedCurve.getRawDataPointer());
    graphView->showCurves (curveFrequencies, measuredCurve, cutCurve, predictedCurve);

    flatnessText = "flatness " + Wording::plusMinus() + juce::String (suggestion.flatnessNowDb, 1) + " dB now "
                   + Wording::rightArrow() + " " + Wording::plusMinus() + juce::String (suggester->FlatnessDb (knobs), 1)
                   + " dB predicted";
    repaint (flatnessArea);
}

int EQCalculatorPopup::showModally (juce::Component* parent)
{
    TempDlg dialog ({}, juce::Colours::black, true);
    // A measurement that is running has no valid result yet: the popup then opens as without one.
    auto* engine = QuarvelAudioEngine::getInstance();
    auto popup = std::make_unique<EQCalculatorPopup> (engine->hasValidTestResults() ? engine->getTestResults() : nullptr);
    // Taken before the dialog fits the popup to its own title bar.
    const int popupHeight = popup->getHeight();

    // The dialog resizes itself to the popup; the popup is deleted on return, after the loop.
    dialog.setContentNonOwned (popup.get(), true);
    dialog.centreAroundComponent (parent, dialog.getWidth(), dialog.getHeight());
    dialog.setResizable (false, false);
    dialog.setTitleBarHeight (20);
    // The dialog keeps its width and takes the popup's height as its outer height: the title bar
    // and border come out of the popup's area and its bottom strip is cut off.
    dialog.setSize (dialog.getWidth(), popupHeight);

    const int result = dialog.runModalLoop();

    dialog.setContentNonOwned (nullptr, false);
    return result;
}

TempDlg::TempDlg (const juce::String& title, const juce::Colour& backgroundColour, bool escapeKeyTriggersCloseButton)
    : juce::DialogWindow (title, backgroundColour, escapeKeyTriggersCloseButton, true)
{
    // The skin's tooltip colour is translucent.
    tooltipWindow.setOpaque (false);
}

void TempDlg::closeButtonPressed()
{
    // Hiding a window that runs a modal loop ends the loop.
    setVisible (false);
}
