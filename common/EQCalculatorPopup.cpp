#include "EQCalculatorPopup.h"
#include "GraphView.h"
#include "QuarvelAudioEngine.h"
#include "SpeakerSetting.h"

EQCalculatorPopup::EQCalculatorPopup()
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
}

void EQCalculatorPopup::resized()
{
    settingWidget->setBounds (226, 160, 368, 88);
    qSlider->setBounds (250, 260, 80, 26);
    freqSlider->setBounds (382, 260, 80, 26);
    depthSlider->setBounds (502, 260, 80, 26);
    graphView->setBounds (111, 322, 609, 176);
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

int EQCalculatorPopup::showModally (juce::Component* parent)
{
    TempDlg dialog ({}, juce::Colours::black, true);
    auto popup = std::make_unique<EQCalculatorPopup>();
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
