#include "StepSix.h"
#include "EQCalculatorPopup.h"
#include "GraphView.h"
#include "ProgressSlider.h"
#include "QuarvelAudioEngine.h"
#include "SuggestionBanner.h"

#include "ImageButtons.h"

using quarvel::picture;
using quarvel::setButtonImages;

StepSix::StepSix()
    : juce::Component ("Step Six")
{
    addAndMakeVisible (finishButton = new juce::ImageButton ("Finish"));
    finishButton->setTooltip ("Exit the application...");
    finishButton->setButtonText ("new button");
    finishButton->addListener (this);
    setButtonImages (finishButton, true, picture (next_png, next_pngSize),
                     picture (next_over_png, next_over_pngSize), picture (next_down_png, next_down_pngSize));

    addAndMakeVisible (backButton = new juce::ImageButton ("Back"));
    backButton->setTooltip ("Go back to the previous step...");
    backButton->setButtonText ("new button");
    backButton->addListener (this);
    setButtonImages (backButton, true, picture (back_png, back_pngSize),
                     picture (back_over_png, back_over_pngSize), picture (back_down_png, back_down_pngSize));

    addAndMakeVisible (measureButton = new juce::ImageButton ("Measure"));
    measureButton->setTooltip ("Click to perform a room measurement...");
    measureButton->addListener (this);
    setButtonImages (measureButton, false, picture (measure_png, measure_pngSize),
                     picture (measure_over_png, measure_over_pngSize),
                     picture (measure_down_png, measure_down_pngSize));

    addAndMakeVisible (holdButton = new juce::ImageButton ("Hold"));
    holdButton->setTooltip ("Click to hold the current measurement on screen...");
    holdButton->setButtonText ("Hold Current");
    holdButton->addListener (this);
    setButtonImages (holdButton, false, picture (holdCurrentButton_png, holdCurrentButton_pngSize),
                     picture (holdCurrentButtonOver_png, holdCurrentButtonOver_pngSize),
                     picture (holdCurrentButtonDown_png, holdCurrentButtonDown_pngSize));

    // No over picture: an unticked box stays dim under the mouse.
    auto makeCheckbox = [this] (const char* name, const char* tooltip)
    {
        auto* box = new juce::ImageButton (name);
        addAndMakeVisible (box);
        box->setTooltip (tooltip);
        box->addListener (this);
        box->setRadioGroupId (1);
        setButtonImages (box, false, picture (checkboxDim_png, checkboxDim_pngSize), juce::Image(),
                         picture (checkboxLit_png, checkboxLit_pngSize));
        return box;
    };
    leftCheckbox = makeCheckbox ("Left", "Measure the left speaker...");
    bothCheckbox = makeCheckbox ("Both", "Measure both speakers...");
    rightCheckbox = makeCheckbox ("Right", "Measure the right speaker...");

    addAndMakeVisible (leftProgress = new ProgressSlider());
    addAndMakeVisible (rightProgress = new ProgressSlider());
    addAndMakeVisible (graphView = new GraphView());
    graphView->setName ("GraphView");
    addAndMakeVisible (bothProgress = new ProgressSlider());

    addAndMakeVisible (eqCalculatorButton = new juce::ImageButton ("EQ Calculator"));
    eqCalculatorButton->setTooltip ("Open the EQ Calculator...");
    eqCalculatorButton->setButtonText ("new button");
    eqCalculatorButton->addListener (this);
    setButtonImages (eqCalculatorButton, true, picture (eqcalcButton_png, eqcalcButton_pngSize),
                     picture (eqcalcButtonOver_png, eqcalcButtonOver_pngSize),
                     picture (eqcalcButtonDown_png, eqcalcButtonDown_pngSize));

    // Under the graph, between the EQ Calculator and Back buttons; shown only with a suggestion.
    suggestionBanner = std::make_unique<SuggestionBanner>();
    addChildComponent (*suggestionBanner);

    background = picture (step6_png, step6_pngSize);

    leftCheckbox->setClickingTogglesState (true);
    rightCheckbox->setClickingTogglesState (true);
    bothCheckbox->setClickingTogglesState (true);
    // The click notification this sends reaches buttonClicked, which ignores the boxes.
    leftCheckbox->setToggleState (true, juce::sendNotification);

    leftProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureLeftAudio);
    leftProgress->setVisible (false);
    rightProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureRightAudio);
    rightProgress->setVisible (false);
    bothProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureBothAudio);
    bothProgress->setVisible (false);

    static const int initialDrawnFreqs[] = { 20, 50, 100, 200, 500 };
    juce::Array<int> drawnFreqs (initialDrawnFreqs, juce::numElementsInArray (initialDrawnFreqs));
    graphView->init (20.0f, 500.0f, drawnFreqs);

    setSize (1000, 750);
}

StepSix::~StepSix()
{
    delete finishButton;
    finishButton = nullptr;
    delete backButton;
    backButton = nullptr;
    delete measureButton;
    measureButton = nullptr;
    delete holdButton;
    holdButton = nullptr;
    delete leftCheckbox;
    leftCheckbox = nullptr;
    delete bothCheckbox;
    bothCheckbox = nullptr;
    delete rightCheckbox;
    rightCheckbox = nullptr;
    delete leftProgress;
    leftProgress = nullptr;
    delete rightProgress;
    rightProgress = nullptr;
    delete graphView;
    graphView = nullptr;
    delete bothProgress;
    bothProgress = nullptr;
    delete eqCalculatorButton;
    eqCalculatorButton = nullptr;
    background = juce::Image();
}

void StepSix::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    g.drawImageWithin (background, -13, -2, 1024, 768, juce::RectanglePlacement::centred, false);
}

void StepSix::resized()
{
    finishButton->setBounds (880, 704, 103, 24);
    backButton->setBounds (800, 704, 95, 24);
    measureButton->setBounds (404, 308, 191, 46);
    holdButton->setBounds (404, 382, 191, 46);
    leftCheckbox->setBounds (312, 256, 23, 21);
    bothCheckbox->setBounds (572, 256, 23, 21);
    rightCheckbox->setBounds (828, 256, 23, 21);
    leftProgress->setBounds (98, 454, 281, 9);
    rightProgress->setBounds (618, 454, 281, 9);
    graphView->setBounds (77, 491, 862, 178);
    bothProgress->setBounds (358, 454, 281, 9);
    eqCalculatorButton->setBounds (22, 704, 95, 24);
    suggestionBanner->setBounds (128, 696, 664, 34);
}

void StepSix::enteringState()
{
    resultsValid = false;
}

void StepSix::exitingState()
{
    resultsValid = false;
}

void StepSix::buttonClicked (juce::Button* b)
{
    if (b == finishButton)
        delegateAction (Next);
    else if (b == backButton)
        delegateAction (Back);
    else if (b == measureButton)
        delegateAction (Measure);
    else if (b == holdButton)
        graphView->holdCurve();
    else if (b == leftCheckbox || b == bothCheckbox || b == rightCheckbox)
        return; // read when a measurement starts
    else if (b == eqCalculatorButton)
        EQCalculatorPopup::showModally (this);
}

bool StepSix::getIsCheckingBoth() const
{
    return bothCheckbox->getToggleState();
}

bool StepSix::getIsCheckingLeft() const
{
    return leftCheckbox->getToggleState();
}

bool StepSix::getIsCheckingRight() const
{
    return rightCheckbox->getToggleState();
}

void StepSix::beginningAnalysis()
{
    // The EQ calculator stays usable while the measurement runs.
    measureButton->setEnabled (false);
    finishButton->setEnabled (false);
    backButton->setEnabled (false);
    holdButton->setEnabled (false);
    leftCheckbox->setEnabled (false);
    rightCheckbox->setEnabled (false);
    bothCheckbox->setEnabled (false);

    graphView->refresh (false, nullptr, nullptr);
    suggestionBanner->clear();
    resultsValid = false;
}

void StepSix::endingAnalysis()
{
    measureButton->setEnabled (true);
    finishButton->setEnabled (true);
    backButton->setEnabled (true);
    holdButton->setEnabled (true);
    leftCheckbox->setEnabled (true);
    rightCheckbox->setEnabled (true);
    bothCheckbox->setEnabled (true);

    auto* engine = QuarvelAudioEngine::getInstance();
    resultsValid = engine->hasValidTestResults();
    const juce::Array<float>& freqs = engine->getMeasuredFreqs();
    SpeakerSetting* results = engine->getTestResults();

    graphView->refresh (resultsValid, results, &freqs);

    if (resultsValid && results != nullptr)
        suggestionBanner->showSuggestion (SuggestionBanner::suggestionIn (*results), results->speaker());
    else
        suggestionBanner->clear();

    repaint();
}
