/*
 * Shows the measurement page: the choice of left, both or right speaker, the Measure button,
 * progress bars, the graph and a suggestion banner. Measure, Back and Finish are passed on as
 * actions, while holding the curve and opening the EQ calculator are handled here. A run is
 * bracketed by beginningAnalysis, which locks the controls and empties the old results, and
 * endingAnalysis, which unlocks them and fetches the new results from the audio engine. The
 * speaker choice is not pushed anywhere; it is read through the getIsChecking methods.
 */
#include "StepSix.h"
#include "AudioRouteLine.h"
#include "EQCalculatorPopup.h"
#include "GraphView.h"
#include "ProgressSlider.h"
#include "QuarvelAudioEngine.h"
#include "SuggestionBanner.h"

#include "ImageButtons.h"

using quarvel::addImageButton;
using quarvel::picture;
using quarvel::setButtonImages;

StepSix::StepSix()
    : juce::Component ("Step Six")
{
    finishButton = addImageButton (*this, "Finish", "Exit the application...", "new button", this,
                                   picture (next_png, next_pngSize), picture (next_over_png, next_over_pngSize),
                                   picture (next_down_png, next_down_pngSize));
    backButton = addImageButton (*this, "Back", "Go back to the previous step...", "new button", this,
                                 picture (back_png, back_pngSize), picture (back_over_png, back_over_pngSize),
                                 picture (back_down_png, back_down_pngSize));

    // No button text: it keeps its name.
    measureButton = std::make_unique<juce::ImageButton> ("Measure");
    addAndMakeVisible (*measureButton);
    measureButton->setTooltip ("Click to perform a room measurement...");
    measureButton->addListener (this);
    setButtonImages (measureButton.get(), false, picture (measure_png, measure_pngSize),
                     picture (measure_over_png, measure_over_pngSize),
                     picture (measure_down_png, measure_down_pngSize));

    holdButton = addImageButton (*this, "Hold", "Click to hold the current measurement on screen...", "Hold Current",
                                 this, picture (holdCurrentButton_png, holdCurrentButton_pngSize),
                                 picture (holdCurrentButtonOver_png, holdCurrentButtonOver_pngSize),
                                 picture (holdCurrentButtonDown_png, holdCurrentButtonDown_pngSize), false);

    // No over picture: an unticked box stays dim under the mouse.
    auto makeCheckbox = [this] (const char* name, const char* tooltip)
    {
        auto box = std::make_unique<juce::ImageButton> (name);
        addAndMakeVisible (*box);
        box->setTooltip (tooltip);
        box->addListener (this);
        // Sharing a radio group makes the three boxes exclusive: ticking one unticks the other
        // two, and clicking the ticked one leaves it ticked.
        box->setRadioGroupId (1);
        setButtonImages (box.get(), false, picture (checkboxDim_png, checkboxDim_pngSize), juce::Image(),
                         picture (checkboxLit_png, checkboxLit_pngSize));
        return box;
    };
    leftCheckbox = makeCheckbox ("Left", "Measure the left speaker...");
    bothCheckbox = makeCheckbox ("Both", "Measure both speakers...");
    rightCheckbox = makeCheckbox ("Right", "Measure the right speaker...");

    leftProgress = std::make_unique<ProgressSlider>();
    addAndMakeVisible (*leftProgress);
    rightProgress = std::make_unique<ProgressSlider>();
    addAndMakeVisible (*rightProgress);
    graphView = std::make_unique<GraphView>();
    addAndMakeVisible (*graphView);
    graphView->setName ("GraphView");
    bothProgress = std::make_unique<ProgressSlider>();
    addAndMakeVisible (*bothProgress);

    eqCalculatorButton = addImageButton (*this, "EQ Calculator", "Open the EQ Calculator...", "new button", this,
                                         picture (eqcalcButton_png, eqcalcButton_pngSize),
                                         picture (eqcalcButtonOver_png, eqcalcButtonOver_pngSize),
                                         picture (eqcalcButtonDown_png, eqcalcButtonDown_pngSize));

    // Under the graph, between the EQ Calculator and Back buttons; shown only with a suggestion.
    suggestionBanner = std::make_unique<SuggestionBanner>();
    // addChildComponent, unlike addAndMakeVisible, leaves the banner hidden until something shows
    // it.
    addChildComponent (*suggestionBanner);

    // At the right end of the title row: the devices the measurement plays and records on.
    routeLine = std::make_unique<AudioRouteLine>();
    addAndMakeVisible (*routeLine);

    background = picture (step6_png, step6_pngSize);

    leftCheckbox->setClickingTogglesState (true);
    rightCheckbox->setClickingTogglesState (true);
    // Starts with the left speaker chosen. Together with the radio group this means that one box
    // is ticked from here on, so a measurement has a speaker choice to read.
    bothCheckbox->setClickingTogglesState (true);
    // The click notification this sends reaches buttonClicked, which ignores the boxes.
    leftCheckbox->setToggleState (true, juce::sendNotification);

    // Each bar is tied to the engine message of one speaker choice and starts out hidden.
    leftProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureLeftAudio);
    leftProgress->setVisible (false);
    rightProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureRightAudio);
    rightProgress->setVisible (false);
    bothProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureBothAudio);
    bothProgress->setVisible (false);

    static const int initialDrawnFreqs[] = { 20, 50, 100, 200, 500 };
    juce::Array<int> drawnFreqs (initialDrawnFreqs, juce::numElementsInArray (initialDrawnFreqs));
    // The graph is given the range 20 to 500, and the list of frequencies begins and ends on those
    // same two values; a change to the range should keep the list inside it.
    graphView->init (20.0f, 500.0f, drawnFreqs);

    // Triggers resized, which dereferences every widget of the page, so this must stay after the
    // last of them is created.
    setSize (1000, 750);
}

// Defined here, where the widget types are complete, as deleting through the unique_ptr members
// requires. The members go before the Component base, so each child can still take itself out of
// its parent.
StepSix::~StepSix() = default;

void StepSix::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // With centred placement the picture keeps its proportions and is fitted inside the 1024 by
    // 768 area, rather than being stretched to fill it.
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
    // The middle bar covers x 358 to 639, so it overlaps the left bar, which ends at 379, and the
    // right one, which starts at 618, by 21 pixels each. Bars shown together would cover each
    // other there.
    bothProgress->setBounds (358, 454, 281, 9);
    eqCalculatorButton->setBounds (22, 704, 95, 24);
    // Fits between the EQ Calculator button, which ends at x 117, and Back, which starts at 800:
    // the banner runs from 128 to 792.
    suggestionBanner->setBounds (128, 696, 664, 34);
    routeLine->setBounds (400, 70, 564, 18);
}

// Marks earlier results as not valid on arrival. The graph and the banner are not touched here;
// beginningAnalysis is what empties them.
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
    if (b == finishButton.get())
        delegateAction (Next);
    else if (b == backButton.get())
        delegateAction (Back);
    else if (b == measureButton.get())
        delegateAction (Measure);
    else if (b == holdButton.get())
        graphView->holdCurve();
    else if (b == leftCheckbox.get() || b == bothCheckbox.get() || b == rightCheckbox.get())
        return; // read when a measurement starts
    else if (b == eqCalculatorButton.get())
        EQCalculatorPopup::showModally (this);
}

// Because of the radio group, at most one of the three getIsChecking methods returns true at a
// time.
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

// Call before a run starts and pair it with endingAnalysis, which is what unlocks the controls
// again. Disabling the boxes keeps the speaker choice fixed for the whole run.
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

    // Empties the graph and the banner, so nothing from the previous run stays on screen while the
    // new one is going.
    graphView->refresh (false, nullptr, nullptr);
    suggestionBanner->clear();
    resultsValid = false;
}

// Call once the run is over, since it reads the engine's results straight away. The controls are
// unlocked whether or not the results are valid, so a failed run can be repeated.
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

    // The validity flag goes along with the data, so the graph is refreshed after a failed run
    // too.
    graphView->refresh (resultsValid, results, &freqs);

    if (resultsValid && results != nullptr)
        suggestionBanner->showSuggestion (SuggestionBanner::suggestionIn (*results), results->speaker());
    else
        suggestionBanner->clear();

    repaint();
}
