/*
 * Runs the room measurement screen: it passes navigation and measuring on as actions, and handles
 * holding, checking, saving and opening curves itself. A run lies between beginningAnalysis(),
 * which locks the controls and drops the previous result, and endingAnalysis(), which unlocks them
 * and spreads the new record over graph, banner, speaker answers and positions row. A suggested
 * setting moves from checkable to pendingCheck when the user wants it verified, and later
 * measurements of the same speaker are compared with it. The update methods derive visibility and
 * enablement from this shared state, so they have to be called after it changes.
 */
#include "screens/StepSix.h"

#include <cmath>

#include "widgets/AudioRouteLine.h"
#include "widgets/BothSpeakersCard.h"
#include "screens/EQCalculatorPopup.h"
#include "widgets/GraphNotice.h"
#include "widgets/GraphView.h"
#include "widgets/ListeningPositionsLine.h"
#include "widgets/PillButton.h"
#include "widgets/MeasurementFailureBanner.h"
#include "widgets/ProgressSlider.h"
#include "audio/QuarvelAudioEngine.h"
#include "widgets/SuggestionBanner.h"
#include "look/Wording.h"
#include "look/QuarvelSkin.h"
#include "app/TamselSpeakerApp.h"
#include "audio/SpeakerSetting.h"
#include "SettingCheck.h"

#include "widgets/ImageButtons.h"

using quarvel::addImageButton;
using quarvel::picture;
using quarvel::setButtonImages;

// The property under which rememberFolder() stores the folder and getLastFolder() finds it again.
const char* const StepSix::lastFolderKey = "lastFolder";
const char* const StepSix::replaceButtonText = "Replace";
const char* const StepSix::keepButtonText = "Cancel";

namespace
{
// The measurement's values, and so the graph's, are dB / 20: 1 is the graph's top row, +20 dB.
const double dbPerCurveUnit = 20.0;

const char* const replaceTitle = "Replace the file?";

// The summary's curves reach past the graph's right edge, so that the line meets it.
const float summaryHighestHz = 600.0f;

// The dot is part of the result, so that "*" + extension makes a chooser filter such as "*.png".
// Graph pictures and summaries share the PNG extension.
juce::String extensionFor (StepSix::SavedFile what)
{
    return what == StepSix::SavedFile::measurement ? ".txt" : ".png";
}

// The route line parts its devices with a middle dot; the file's comments are plain ASCII.
juce::String devicesForFile (const juce::String& description)
{
    // Matches the dot together with the space on either side, so "A", dot, "B" becomes "A; B" with
    // no doubled spaces.
    return description.replace (" " + Wording::middleDot() + " ", "; ");
}

} // namespace

// The order of creation is the stacking order: children that lie over a card, such as checkButton
// and saveSummaryButton, are created after it, or the card would cover them and take their clicks.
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
        // Boxes of one radio group under the same parent switch each other off, and a click on the
        // lit one leaves it lit. So one speaker choice stays ticked once the left box has been set
        // below.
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
    // Added hidden, as are the other cards, so that nothing shows until there is something to
    // tell.
    addChildComponent (*suggestionBanner);
    // In the same place, after a failed measurement.
    failureBanner = std::make_unique<MeasurementFailureBanner>();
    addChildComponent (*failureBanner);
    // Over the right end of the suggestion's card, while the suggested cut can be checked.
    checkButton = addImageButton (*this, "Check my setting", Wording::checkSettingTooltip(), "Check my setting", this,
                                  picture (checkSettingButton_png, checkSettingButton_pngSize),
                                  picture (checkSettingButtonOver_png, checkSettingButtonOver_pngSize),
                                  picture (checkSettingButtonDown_png, checkSettingButtonDown_pngSize));
    // updateCheckButton() takes over from here and shows the button only while checkable holds a
    // suggestion and no measurement runs.
    checkButton->setVisible (false);

    openButton = addImageButton (*this, "Open", "Open a saved measurement to compare it with this one...",
                                 "Open" + Wording::ellipsis(), this,
                                 picture (openButton_png, openButton_pngSize),
                                 picture (openButtonOver_png, openButtonOver_pngSize),
                                 picture (openButtonDown_png, openButtonDown_pngSize));
    saveButton = addImageButton (*this, "Save", "Save the current measurement as a text file...",
                                 "Save" + Wording::ellipsis(), this,
                                 picture (saveButton_png, saveButton_pngSize),
                                 picture (saveButtonOver_png, saveButtonOver_pngSize),
                                 picture (saveButtonDown_png, saveButtonDown_pngSize));
    savePictureButton = addImageButton (*this, "Save picture", "Save a picture of the graph...",
                                        "Save picture" + Wording::ellipsis(), this,
                                        picture (savePictureButton_png, savePictureButton_pngSize),
                                        picture (savePictureButtonOver_png, savePictureButtonOver_pngSize),
                                        picture (savePictureButtonDown_png, savePictureButtonDown_pngSize));

    // On the title's row, between the title and the file buttons, once both speakers have an
    // answer; its button lies over the card's right end.
    summaryCard = std::make_unique<BothSpeakersCard>();
    addChildComponent (*summaryCard);
    saveSummaryButton = addImageButton (*this, "Save summary", Wording::saveSummaryTooltip(), Wording::saveSummaryButtonText(),
                                        this, picture (saveSummaryButton_png, saveSummaryButton_pngSize),
                                        picture (saveSummaryButtonOver_png, saveSummaryButtonOver_pngSize),
                                        picture (saveSummaryButtonDown_png, saveSummaryButtonDown_pngSize));
    // Follows the card's visibility from now on, through updateSummaryCard().
    saveSummaryButton->setVisible (false);

    // Above the graph, where the progress bars run during a measurement: the microphone
    // positions of the shown speaker's listening area.
    positionsLine = std::make_unique<ListeningPositionsLine>();
    addChildComponent (*positionsLine);
    addPositionButton = std::make_unique<PillButton> (Wording::addPositionButtonText(), true);
    addPositionButton->setTooltip (Wording::addPositionTooltip());
    addPositionButton->addListener (this);
    addChildComponent (*addPositionButton);
    startOverButton = std::make_unique<PillButton> (Wording::startOverButtonText(), false);
    startOverButton->setTooltip (Wording::startOverTooltip());
    startOverButton->addListener (this);
    addChildComponent (*startOverButton);

    // In the header, between the product's name and the step counter (the title row holds the
    // file buttons): the devices the measurement plays and records on.
    routeLine = std::make_unique<AudioRouteLine>();
    addAndMakeVisible (*routeLine);

    // Over the graph, on top of everything: added last.
    notice = std::make_unique<GraphNotice>();
    addChildComponent (*notice);

    background = picture (step6_png, step6_pngSize);

    leftCheckbox->setClickingTogglesState (true);
    rightCheckbox->setClickingTogglesState (true);
    bothCheckbox->setClickingTogglesState (true);
    // The click notification this sends reaches buttonClicked, which ignores the boxes.
    leftCheckbox->setToggleState (true, juce::sendNotification);

    // Each bar is tied to the engine message of its own speaker choice and starts hidden.
    leftProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureLeftAudio);
    leftProgress->setVisible (false);
    rightProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureRightAudio);
    rightProgress->setVisible (false);
    bothProgress->addActionMessageToListenFor (QuarvelAudioEngine::sMeasureBothAudio);
    bothProgress->setVisible (false);

    static const int initialDrawnFreqs[] = { 20, 50, 100, 200, 500 };
    juce::Array<int> drawnFreqs (initialDrawnFreqs, juce::numElementsInArray (initialDrawnFreqs));
    graphView->init (20.0f, 500.0f, drawnFreqs);

    // Needs the graph and the file buttons to exist, since it asks the graph which curves it
    // draws.
    updateFileButtons();
    // Stays last: setting the size calls resized(), which uses the children created above without
    // testing them for null.
    setSize (1000, 750);
}

// Defaulted here, where the widget headers are included, so that the owned children are deleted as
// complete types.
StepSix::~StepSix() = default;

// createGraphPicture() calls this too, so whatever is drawn here behind the graph also ends up in
// the saved picture.
void StepSix::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    g.setColour (juce::Colours::black);
    // The target runs from -13 to 1011 across and from -2 to 766 down, so it reaches past all four
    // edges of the 1000 by 750 screen.
    g.drawImageWithin (background, -13, -2, 1024, 768, juce::RectanglePlacement::centred, false);
}

// The positions are fixed pixels that match the background picture, so moving a child usually
// means changing the picture as well.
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
    // Both banners have the same bounds, so one has to be cleared before the other is shown.
    // showMeasurementFailure() and endingAnalysis() see to that.
    suggestionBanner->setBounds (128, 696, 664, 34);
    failureBanner->setBounds (128, 696, 664, 34);
    checkButton->setBounds (647, 701, 140, 24);
    // Computes the room for the button from the bounds just set, so it must come after the
    // banner's and the button's.
    updateCheckButton();
    // On the title's row, right-aligned with the header rule.
    openButton->setBounds (676, 60, 77, 24);
    saveButton->setBounds (761, 60, 75, 24);
    savePictureButton->setBounds (844, 60, 120, 24);
    // Centred on the file buttons' row, clear of the title and of the instructions under it.
    summaryCard->setBounds (306, 53, 362, 38);
    saveSummaryButton->setBounds (528, 60, 133, 24);
    // Keeps the card's text clear of the button on top of it: the card ends at 306 + 362 = 668 and
    // the button starts at 528, which reserves 140 pixels. Both bounds must be set first.
    summaryCard->setActionWidth (summaryCard->getRight() - saveSummaryButton->getX());
    routeLine->setBounds (250, 16, 440, 18);
    // The picture stands left of the left speaker; the text and buttons under the speakers'
    // names, above the graph's legend.
    positionsLine->setBounds (36, 398, 668, 72);
    addPositionButton->setBounds (708, 445, 112, 24);
    startOverButton->setBounds (826, 445, 86, 24);
}

// Only the flag is reset. The curves on the graph and the speakers' answers stay, so the summary
// can still be saved after a visit to another step.
void StepSix::enteringState()
{
    resultsValid = false;
}

void StepSix::exitingState()
{
    resultsValid = false;
}

// Finish, Back, Measure and Add position end in delegateAction(); the other buttons are dealt with
// on the screen. A press on Measure locks nothing here, as that is the work of
// beginningAnalysis().
void StepSix::buttonClicked (juce::Button* b)
{
    if (b == finishButton.get())
        delegateAction (Next);
    else if (b == backButton.get())
    {
        // Comes before the action, so that the check is settled by the time the delegate reacts.
        cancelCheck();
        delegateAction (Back);
    }
    else if (b == measureButton.get())
        delegateAction (Measure);
    else if (b == holdButton.get())
    {
        // The held curve is the measurement a pending check compares with: it goes.
        cancelCheck();
        // With a check's instruction on screen, cancelCheck() has just brought the old suggestion
        // back and made it checkable. If suggestionOf is heldCurve, as startCheck() leaves it,
        // dropSuggestion() below removes it again, because its curve is being replaced here.
        graphView->holdCurve();
        // The details describe the current curve, which has just become the held one, so a later
        // file must not carry them.
        shownDetails = {};
        // The current curve, which the suggestion may be about, becomes the held one; a held
        // one is replaced by it.
        if (suggestionOf == SuggestionOf::currentCurve)
            suggestionOf = SuggestionOf::heldCurve;
        else
            dropSuggestion();
        updateFileButtons();
        updateCheckButton();
    }
    else if (b == leftCheckbox.get() || b == bothCheckbox.get() || b == rightCheckbox.get())
        return; // read when a measurement starts
    else if (b == checkButton.get())
        startCheck();
    else if (b == eqCalculatorButton.get())
        EQCalculatorPopup::showModally (this);
    else if (b == saveButton.get())
        chooseFileToSave (SavedFile::measurement);
    else if (b == savePictureButton.get())
        chooseFileToSave (SavedFile::picture);
    else if (b == saveSummaryButton.get())
        chooseFileToSave (SavedFile::summary);
    else if (b == openButton.get())
        chooseFileToOpen();
    else if (b == addPositionButton.get())
        addPosition();
    else if (b == startOverButton.get())
        startOver();
}

// The three boxes form a radio group, so at most one of these three getters returns true.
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

// Opens a run; endingAnalysis() must follow, whether the run worked or not, because only it
// enables the controls locked here.
void StepSix::beginningAnalysis()
{
    // A measurement of another speaker is no check of the pending one.
    if (pendingCheck.has_value() && tickedSpeaker() != pendingCheck->speaker)
        cancelCheck();

    // The EQ calculator stays usable while the measurement runs.
    measureButton->setEnabled (false);
    finishButton->setEnabled (false);
    backButton->setEnabled (false);
    holdButton->setEnabled (false);
    leftCheckbox->setEnabled (false);
    rightCheckbox->setEnabled (false);
    bothCheckbox->setEnabled (false);

    // False with null pointers empties the current curve. A held curve stays, so the new
    // measurement can be seen against it.
    graphView->refresh (false, nullptr, nullptr);
    // Clears checkable but not pendingCheck: the run now starting may be the very one the check
    // waits for. It also ends showingInstruction, so that a later cancelCheck() does not bring
    // back the old suggestion.
    dropSuggestion();
    failureBanner->clear();
    resultsValid = false;
    shownDetails = {};
    // Set before the update calls below, which read it to disable the file buttons and to hide the
    // check button and the positions row.
    measuring = true;
    updateFileButtons();
    updateCheckButton();
    updatePositionsRow();
}

// Fetches the outcome of the run from the engine and hands it to the overload, which does the
// work. Invalid results are passed as null, which the overload takes as failure.
void StepSix::endingAnalysis()
{
    auto* engine = QuarvelAudioEngine::getInstance();
    endingAnalysis (engine->hasValidTestResults() ? engine->getTestResults() : nullptr, engine->getMeasuredFreqs(),
                    engine->getLastTestOutcome());
}

// A null record means that the run failed, and only then is outcome looked at. The frequencies
// belong to the record's values index by index.
void StepSix::endingAnalysis (SpeakerSetting* results, const juce::Array<float>& freqs, MeasurementOutcome outcome)
{
    measureButton->setEnabled (true);
    finishButton->setEnabled (true);
    backButton->setEnabled (true);
    holdButton->setEnabled (true);
    leftCheckbox->setEnabled (true);
    rightCheckbox->setEnabled (true);
    bothCheckbox->setEnabled (true);

    resultsValid = results != nullptr;
    graphView->refresh (resultsValid, results, &freqs);
    if (resultsValid)
    {
        // Written only on success, so after a failed run the area keeps its speaker and number of
        // positions, and the positions row comes back as it was.
        areaSpeaker = results->speaker();
        areaPositions = results->positions();
        if (areaPositions > 1)
        {
            // Per value of the curve; the positions' curves end where the area's power does.
            const int n = (int) results->fftDataSize();
            juce::Array<float> lowest, highest;
            // Starts as all NaN, so values without position data stay undefined instead of reading
            // as 0 dB. With 1000 curve values and 600 position values, entries 600 to 999 remain
            // NaN.
            lowest.insertMultiple (0, std::nanf (""), n);
            highest.insertMultiple (0, std::nanf (""), n);
            for (int i = 0; i < n && i < (int) results->positionsLowest().size(); ++i)
            {
                // The loop is bounded by the length of positionsLowest() alone, so
                // positionsHighest() must be at least as long.
                lowest.set (i, results->positionsLowest()[(size_t) i]);
                highest.set (i, results->positionsHighest()[(size_t) i]);
            }
            graphView->setPositionBand (lowest, highest);
        }
    }

    // Emptied on failure too, so that a file saved afterwards does not name a speaker or a time
    // from an earlier run.
    shownDetails = {};
    if (resultsValid)
    {
        const auto suggestion = SuggestionBanner::suggestionIn (*results);
        failureBanner->clear();
        // Holds for a check's verdict as well as for a suggestion: the banner now speaks about the
        // curve just drawn, and Hold or an opened file decides by this whether the line may stay.
        suggestionOf = SuggestionOf::currentCurve;
        shownDetails.measuredAt = juce::Time::getCurrentTime();
        shownDetails.speaker = Wording::speakerWord (results->speaker());
        shownDetails.averagedBlocks = results->averagedBlocks();
        shownDetails.suggestion = Wording::suggestionInFile (suggestion);
        for (float db : results->positionFlatness())
            shownDetails.positionFlatness.add (db);
        // Must come after measuredAt is set, because the time is copied into the speaker's answer.
        keepAnswer (*results, freqs);

        if (pendingCheck.has_value() && results->speaker() == pendingCheck->speaker && results->power().IsComplete())
        {
            // A suggestion from three positions asks for the next one after the first and second
            // new measurements (1 < 3, 2 < 3) and is judged after the third (3 < 3 is false).
            if (results->positions() < (int) pendingCheck->positions.size())
            {
                // An area is checked once as many positions are measured again.
                suggestionBanner->showSentence (Wording::checkNextPositionOnScreen (results->positions(),
                                                                                    (int) pendingCheck->positions.size()),
                                                NoticeCard::Mark::exclamation);
                // Lets cancelCheck() know that the banner holds an instruction, which it should
                // replace with the original suggestion.
                showingInstruction = true;
            }
            else
                showCheck (*results);
        }
        else
        {
            // Without its power a measurement checks nothing; it only suggests.
            pendingCheck.reset();
            showingInstruction = false;
            suggestionBanner->showSuggestion (suggestion, results->speaker());
            // Only a cut with complete power data can be checked later. Otherwise checkable stays
            // empty, as beginningAnalysis() left it, and no check button appears.
            if (suggestion.setting.IsCut() && results->power().IsComplete())
                checkable = MeasuredSuggestion { positionsOf (*results), suggestion, results->speaker() };
        }
    }
    else
    {
        // The pending check waits for a measurement that works.
        showMeasurementFailure (outcome);
    }

    // Cleared before the update calls, which would otherwise keep the buttons disabled and the
    // positions row hidden.
    measuring = false;
    updateFileButtons();
    updateCheckButton();
    updatePositionsRow();
    repaint();
}

// Keeps a copy of what the summary needs from a single speaker's record, so that it outlives the
// curve on the graph. A new measurement replaces the answer of the same speaker and leaves the
// other one alone.
void StepSix::keepAnswer (const SpeakerSetting& record, const juce::Array<float>& freqs)
{
    // Also serves as the index into answers, which has entries 0 and 1, so the test below guards
    // the array access as well.
    const int speaker = record.speaker();
    if (speaker != QuarvelAudioEngine::Left && speaker != QuarvelAudioEngine::Right)
        return;  // both speakers at once suggest nothing for either

    SummaryPicture::Speaker answer;
    answer.suggestion = SuggestionBanner::suggestionIn (record);
    answer.measuredAt = shownDetails.measuredAt;
    // Uses the shorter of the two lengths, so neither list is read past its end. The loop stops at
    // the first frequency above 600 Hz and therefore relies on ascending order.
    const int n = juce::jmin ((int) record.fftDataSize(), freqs.size());
    for (int i = 0; i < n && freqs.getUnchecked (i) <= summaryHighestHz; ++i)
    {
        answer.frequencies.add (freqs.getUnchecked (i));
        // The summary works in dB: a curve value of -0.15 is stored as -0.15 * 20 = -3 dB.
        answer.levelsDb.add (record.getFFTValue ((unsigned int) i) * (float) dbPerCurveUnit);
    }
    answers[speaker] = std::move (answer);
    updateSummaryCard();
}

// The card and its button appear only once both speakers have an answer, since a summary with one
// half missing is not offered.
void StepSix::updateSummaryCard()
{
    if (answers[0].has_value() && answers[1].has_value())
        summaryCard->show (answers[0]->suggestion.setting, answers[1]->suggestion.setting);
    else
        summaryCard->clear();
    // Reads the visibility that show() or clear() has just changed, so it has to follow them.
    saveSummaryButton->setVisible (summaryCard->isVisible());
    updateFileButtons();
}

// Returns an empty optional for a speaker without an answer. The reference is to the member
// itself, so its content changes with the next measurement of that speaker. In a release build any
// number other than 1 gives the first entry.
const std::optional<SummaryPicture::Speaker>& StepSix::getSpeakerAnswer (int speaker) const
{
    jassert (speaker == 0 || speaker == 1);
    return answers[speaker == 1 ? 1 : 0];
}

// The caller makes sure that both answers exist, as saveSummaryTo() does. In a release build a
// missing one would leave its half at default values.
SummaryPicture::Data StepSix::summaryData() const
{
    jassert (answers[0].has_value() && answers[1].has_value());
    SummaryPicture::Data data;
    if (answers[0].has_value())
        data.left = *answers[0];
    if (answers[1].has_value())
        data.right = *answers[1];
    // The microphone has a line of its own on the page.
    const auto mic = AudioRouteLine::micPart (micCalibrationName);
    // The microphone's part is cut off only if the description really ends with it; otherwise the
    // description goes in whole, so no device name is shortened by mistake.
    data.devices = micCalibrationName.isNotEmpty() && deviceDescription.endsWith (mic)
                       ? deviceDescription.dropLastCharacters (mic.length())
                       : deviceDescription;
    data.micCalibration = micCalibrationName;
    data.product = TamselSpeakerApp::applicationName + " " + TamselSpeakerApp::applicationVersion;
    return data;
}

// For callers that hold the engine's number; it is turned into an outcome and handled by the
// overload below.
void StepSix::showMeasurementFailure (int resultCode)
{
    showMeasurementFailure (measurementOutcome (resultCode));
}

void StepSix::showMeasurementFailure (MeasurementOutcome outcome)
{
    // The suggestion goes first because both banners occupy the same place. A pending check is not
    // touched and can still be met by the next good run.
    dropSuggestion();
    failureBanner->showFailure (outcome);
}

// Banner text, its curve, the checkable setting and the instruction flag belong together, so they
// are reset in one place. pendingCheck is left out on purpose: it must survive the start of the
// measurement that answers it.
void StepSix::dropSuggestion()
{
    suggestionBanner->clear();
    suggestionOf = SuggestionOf::nothing;
    checkable.reset();
    showingInstruction = false;
    updateCheckButton();
}

//==============================================================================
int StepSix::tickedSpeaker() const
{
    // Left is the answer when neither of the other boxes is lit, so a valid speaker is returned in
    // any case.
    if (getIsCheckingRight())
        return QuarvelAudioEngine::Right;
    if (getIsCheckingBoth())
        return QuarvelAudioEngine::Both;
    return QuarvelAudioEngine::Left;
}

// Prepares a check but measures nothing: the suggestion becomes pendingCheck, its curve is held,
// its speaker ticked and an instruction shown. The comparison happens in endingAnalysis(), after
// the user has set the knobs and measured again.
void StepSix::startCheck()
{
    if (! checkable.has_value() || measuring)
        return;

    // The measurement the suggestion came from stays on the graph as the held curve, so that
    // the next one is seen against it.
    if (suggestionOf == SuggestionOf::currentCurve)
    {
        // Skipped if Hold was pressed before, because the curve is then already the held one and a
        // second hold would replace it.
        graphView->holdCurve();
        shownDetails = {};
        suggestionOf = SuggestionOf::heldCurve;
        updateFileButtons();
    }

    pendingCheck = std::move (checkable);
    // Moving out of an optional leaves it engaged with a moved-from value, so without this reset
    // the button would still count the suggestion as checkable.
    checkable.reset();
    const int speaker = pendingCheck->speaker;
    // The knobs are about to change, so the next measurement starts its suggestion afresh.
    QuarvelAudioEngine::getInstance()->forgetSuggestion (static_cast<QuarvelAudioEngine::Speaker> (speaker));
    auto* box = speaker == QuarvelAudioEngine::Right ? rightCheckbox.get()
                : speaker == QuarvelAudioEngine::Both ? bothCheckbox.get() : leftCheckbox.get();
    // Without the right box ticked, beginningAnalysis() would see another speaker and cancel the
    // check.
    box->setToggleState (true, juce::sendNotification);

    suggestionBanner->showSentence (Wording::checkInstructionOnScreen (pendingCheck->suggestion.setting, speaker,
                                                                       (int) pendingCheck->positions.size()),
                                    NoticeCard::Mark::exclamation);
    showingInstruction = true;
    updateCheckButton();
}

// Withdraws a pending check and does nothing if there is none. If its instruction is still on
// screen, the suggestion returns and can be checked again; if the banner already shows something
// else, such as a verdict, that line stays.
void StepSix::cancelCheck()
{
    if (! pendingCheck.has_value())
        return;
    // Taken out before the reset, which would destroy the suggestion that is needed again below.
    auto before = std::move (*pendingCheck);
    pendingCheck.reset();
    if (showingInstruction)
    {
        // Its measurement is still the held curve: the line suggests its setting again.
        suggestionBanner->showSuggestion (before.suggestion, before.speaker);
        showingInstruction = false;
        checkable = std::move (before);
    }
    updateCheckButton();
}

// Compares the powers before and after the change with the setting that was suggested, and shows
// and logs the verdict. Called only with a pendingCheck; endingAnalysis() updates the check button
// afterwards.
void StepSix::showCheck (const SpeakerSetting& after)
{
    // Positions taken together: their mean power, and all their blocks for the uncertainty.
    const auto together = [] (const std::vector<SMeasuredPower>& positions)
    { return positions.size() == 1 ? positions.front() : SMeasuredPower::Pooled (positions); };
    const auto check = CSettingCheck::Check (together (pendingCheck->positions), together (positionsOf (after)),
                                             pendingCheck->suggestion.setting);
    juce::Logger::writeToLog (Wording::settingCheckInLog (check, after.speaker()));
    const bool works = check.outcome == SSettingCheck::EOutcome::eWorks;
    suggestionBanner->showSentence (Wording::settingCheckOnScreen (check),
                                    works ? NoticeCard::Mark::tick : NoticeCard::Mark::exclamation);
    showingInstruction = false;
    checkable.reset();
    // Otherwise the next measurement of the speaker, with the knobs seen to, checks again.
    if (works)
        pendingCheck.reset();
}

// Never returns an empty list: a record without several positions gives its own power as the
// single entry. showCheck() pools lists of other sizes and counts on finding one entry here.
std::vector<SMeasuredPower> StepSix::positionsOf (const SpeakerSetting& record)
{
    if (record.positionPowers().size() > 1)
        return record.positionPowers();
    // A single position is stored as the record's own power, so a check of one position compares
    // two plain measurements.
    return { record.power() };
}

// Shows the button and reserves its room in the banner in one go, so that the text never runs
// under it.
void StepSix::updateCheckButton()
{
    const bool offered = checkable.has_value() && ! measuring;
    checkButton->setVisible (offered);
    // The banner ends at 128 + 664 = 792 and the button starts at 647, so 145 pixels are reserved,
    // or 0 without the button.
    suggestionBanner->setActionWidth (offered ? suggestionBanner->getRight() - checkButton->getX() : 0);
}

// The row needs a measured area; areaSpeaker is negative while there is none. With one position
// only Add position is offered, from two on also Start over, and at kMaxPositions adding is no
// longer possible.
void StepSix::updatePositionsRow()
{
    const bool shown = areaSpeaker >= 0 && areaPositions >= 1 && ! measuring;
    positionsLine->setPositions (areaPositions);
    positionsLine->setVisible (shown);
    addPositionButton->setVisible (shown && areaPositions < ListeningPositionsLine::kMaxPositions);
    startOverButton->setVisible (shown && areaPositions >= 2);
}

// Whether a check survives depends on the count. Right after a check of three positions begins,
// areaPositions is still 3, so 3 >= 3 cancels it. After the first new measurement it is 1, and the
// added position belongs to the check.
void StepSix::addPosition()
{
    if (measuring || areaSpeaker < 0)
        return;
    // The next position is of the speaker shown, whichever box was ticked since. While an
    // area's check still wants positions of it, it is the check's next one; else no check.
    if (pendingCheck.has_value()
        && (pendingCheck->speaker != areaSpeaker || areaPositions >= (int) pendingCheck->positions.size()))
        cancelCheck();
    auto* box = areaSpeaker == QuarvelAudioEngine::Right ? rightCheckbox.get()
                : areaSpeaker == QuarvelAudioEngine::Both ? bothCheckbox.get() : leftCheckbox.get();
    // The box must be lit before the action goes out, because beginningAnalysis() compares the
    // ticked speaker with that of the pending check.
    box->setToggleState (true, juce::sendNotification);
    delegateAction (AddPosition);
}

// Forgets the shown speaker's listening area both in the engine and on the screen, so that the
// next measurement begins at one position.
void StepSix::startOver()
{
    if (measuring || areaSpeaker < 0)
        return;
    // If the engine kept its positions, the next measurement would be added to the old area while
    // the screen showed none.
    QuarvelAudioEngine::getInstance()->clearPositions (static_cast<QuarvelAudioEngine::Speaker> (areaSpeaker));
    // The area's curve and answer go with its positions; a held curve stays.
    graphView->refresh (false, nullptr, nullptr);
    dropSuggestion();
    resultsValid = false;
    shownDetails = {};
    // -1 stands for no area, which hides the positions row and makes addPosition() and startOver()
    // return at once.
    areaSpeaker = -1;
    areaPositions = 0;
    updateFileButtons();
    updatePositionsRow();
}

//==============================================================================
void StepSix::setDeviceDescription (const juce::String& description)
{
    // Only kept here; saveTo() and summaryData() read it at the moment a file is written.
    deviceDescription = description;
}

void StepSix::setMicCalibrationName (const juce::String& name)
{
    // An empty name means that there is no calibration to mention, and summaryData() then leaves
    // the device text as it is.
    micCalibrationName = name;
}

void StepSix::setPropertiesFile (juce::PropertiesFile* newProperties)
{
    // A plain pointer that is not owned: the file must live as long as it is set here. Null is
    // allowed, and the folder is then remembered for the session only.
    properties = newProperties;
}

// Derives the states from the graph itself, so it must be called after a curve was drawn, held,
// replaced or removed. Saving a measurement needs a current curve, while a picture is worth saving
// with a held one alone.
void StepSix::updateFileButtons()
{
    const bool hasCurrent = graphView->shouldDrawCurve (GraphView::CurrentCurve);
    const bool hasHeld = graphView->shouldDrawCurve (GraphView::HeldCurve);
    openButton->setEnabled (! measuring);
    saveButton->setEnabled (! measuring && hasCurrent);
    savePictureButton->setEnabled (! measuring && (hasCurrent || hasHeld));
    saveSummaryButton->setEnabled (! measuring && answers[0].has_value() && answers[1].has_value());
}

// The one way messages about files reach the user, so whatever the notice shows can also be found
// in the log.
void StepSix::tell (const juce::String& text, bool isProblem)
{
    juce::Logger::writeToLog (text);
    notice->show (text, isProblem, graphView->getBounds());
}

// Tries the stored folder, then the one used in this session, then the documents and at last the
// home folder. A remembered folder may have been deleted or unplugged since, so it is tested
// again.
juce::File StepSix::getLastFolder() const
{
    if (properties != nullptr)
    {
        const juce::File kept (properties->getValue (lastFolderKey));
        if (properties->containsKey (lastFolderKey) && kept.isDirectory())
            return kept;
    }
    if (sessionFolder.isDirectory())
        return sessionFolder;
    // Not every home has a documents folder, and a chooser in a missing folder saves nowhere.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void StepSix::rememberFolder (const juce::File& folder)
{
    // A folder that does not exist is ignored, so that it cannot push out a usable one remembered
    // earlier.
    if (! folder.isDirectory())
        return;
    sessionFolder = folder;
    if (properties != nullptr)
        properties->setValue (lastFolderKey, folder.getFullPathName());
}

// Gives the name without extension, for example "Quarvel both speakers " and the time of the
// measurement. The time is written with a hyphen between hours and minutes, since Windows does not
// allow a colon in file names.
juce::String StepSix::defaultFileName (SavedFile what) const
{
    // Empty details have a time of zero, as when only a held curve is on the graph; the present
    // moment is used then.
    const auto when = shownDetails.measuredAt.toMilliseconds() != 0 ? shownDetails.measuredAt : juce::Time::getCurrentTime();
    juce::String name = "Quarvel";
    // A summary covers two measurements made at different times, so it takes the time of saving
    // and names no speaker.
    if (what == SavedFile::summary)
        return name + " summary " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M");
    if (shownDetails.speaker == "both")
        name << " both speakers";
    else if (shownDetails.speaker.isNotEmpty())
        name << " " << shownDetails.speaker << " speaker";
    return name + " " + when.formatted ("%Y-%m-%d %H-%M");
}

// Returns before the user has chosen anything; the saving goes on in the callback. The chooser is
// a member because it has to stay alive until then.
void StepSix::chooseFileToSave (SavedFile what)
{
    const auto extension = extensionFor (what);
    const juce::String title = what == SavedFile::summary   ? Wording::saveSummaryChooserTitle()
                               : what == SavedFile::picture ? juce::String ("Save a picture of the graph")
                                                            : juce::String ("Save the measurement");
    chooser = std::make_unique<juce::FileChooser> (title, getLastFolder().getChildFile (defaultFileName (what) + extension),
                                                   "*" + extension);
    // No overwrite warning from the chooser: it would judge the name as typed, before the
    // extension is added. saveChosenFile asks about the file really written.
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    // Turns null if the screen is deleted while the chooser is open, which a captured this would
    // not.
    juce::Component::SafePointer<StepSix> self (this);
    chooser->launchAsync (flags, [self, what] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();
        if (self != nullptr && file != juce::File())  // else closed, or the screen is gone
            self->saveChosenFile (file, what);
    });
}

void StepSix::saveChosenFile (const juce::File& chosen, SavedFile what)
{
    // "room" becomes "room.txt" for a measurement, while a name that already has an extension,
    // even a different one, is kept as typed.
    const auto file = chosen.getFileExtension().isEmpty() ? chosen.withFileExtension (extensionFor (what)) : chosen;
    // A folder in the way is refused by the save itself, with its reason.
    if (file.existsAsFile())
        askBeforeReplacing (file, what);
    else
        saveWithoutAsking (file, what);
}

// Asks without blocking: the method returns with the question open, and the file is written from
// the callback only if the answer is Replace.
void StepSix::askBeforeReplacing (const juce::File& file, SavedFile what)
{
    // The earlier question closes with 0, the same answer as Cancel, so its file stays as it is.
    if (replaceQuestion != nullptr)
        replaceQuestion->exitModalState (0);  // one question at a time: the earlier one is let go

    const auto message = Wording::quoted (file.getFileName()) + " already exists in "
                         + Wording::quoted (file.getParentDirectory().getFileName())
                         + ". Replacing it loses what it holds now.";
    auto* question = new juce::AlertWindow (replaceTitle, message, juce::MessageBoxIconType::NoIcon, this);
    // The colours of the screen's notes, set before the buttons lay the text out.
    question->setColour (juce::AlertWindow::backgroundColourId, QuarvelSkin::artworkColour (QuarvelSkin::artGoldTint));
    question->setColour (juce::AlertWindow::textColourId, QuarvelSkin::artworkColour (QuarvelSkin::artText));
    question->setColour (juce::AlertWindow::outlineColourId, QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    question->addButton (replaceButtonText, 1);
    // Both Escape and Return answer 0, so a hasty key press cannot replace a file.
    question->addButton (keepButtonText, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    // Has to come after addButton(), which creates the buttons that are coloured here.
    for (auto* child : question->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setColour (juce::TextButton::buttonColourId, QuarvelSkin::artworkColour (QuarvelSkin::artGoldTint));
            button->setColour (juce::TextButton::textColourOffId, QuarvelSkin::artworkColour (QuarvelSkin::artText));
        }
    // Not deleted here: the last argument of enterModalState() below makes the window delete
    // itself once it is dismissed.
    replaceQuestion = question;

    juce::Component::SafePointer<StepSix> self (this);
    // File and kind are captured by value because the method's arguments are gone when the answer
    // arrives.
    question->enterModalState (true, juce::ModalCallbackFunction::create ([self, file, what] (int answer)
    {
        if (self != nullptr && answer == 1)
            self->saveWithoutAsking (file, what);
    }), true);
}

// The results of the save methods can be ignored here, since each of them tells the user how it
// went.
void StepSix::saveWithoutAsking (const juce::File& file, SavedFile what)
{
    switch (what)
    {
        case SavedFile::measurement: saveTo (file); break;
        case SavedFile::picture:     savePictureTo (file); break;
        case SavedFile::summary:     saveSummaryTo (file); break;
    }
}

void StepSix::chooseFileToOpen()
{
    // The pattern only narrows what the chooser lists; whether the content is usable is decided in
    // openFrom().
    chooser = std::make_unique<juce::FileChooser> ("Open a measurement", getLastFolder(), "*.txt;*.csv;*.frd;*.dat");
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<StepSix> self (this);
    chooser->launchAsync (flags, [self] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();
        if (self != nullptr && file != juce::File())
            self->openFrom (file);
    });
}

// Writes the current curve in dB as text and returns whether that worked. The folder is remembered
// even if the save fails, so that the next attempt starts in the same place.
bool StepSix::saveTo (const juce::File& file)
{
    rememberFolder (file.getParentDirectory());

    const auto& values = graphView->getCurveData (GraphView::CurrentCurve);
    const auto& frequencies = graphView->getFrequencies();
    if (! graphView->shouldDrawCurve (GraphView::CurrentCurve))
    {
        tell ("There is no measurement to save yet.", true);
        return false;
    }

    MeasurementFile::Curve curve;
    const int n = juce::jmin (values.size(), frequencies.size());
    for (int i = 0; i < n; ++i)
    {
        curve.frequencies.add (frequencies.getUnchecked (i));
        // Back from graph units to dB: a value of 0.25 is written as 5 dB.
        curve.levels.add (values.getUnchecked (i) * dbPerCurveUnit);
    }

    // A copy, so that product and devices go into the file without staying in the details of the
    // shown curve.
    auto details = shownDetails;
    details.product = TamselSpeakerApp::applicationName + " " + TamselSpeakerApp::applicationVersion;
    details.devices = devicesForFile (deviceDescription);
    const auto text = MeasurementFile::toText (details, curve);

    // Asked before writing, because afterwards it could not be told whether a file had been there
    // already.
    const bool existed = file.existsAsFile();
    // An empty string means success; anything else is the reason, which goes straight into the
    // message.
    const auto why = MeasurementFile::replaceWithData (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    if (why.isNotEmpty())
    {
        tell ("Could not save " + Wording::quoted (file.getFileName()) + ": " + why + "."
                  + (existed ? " The file already there is unchanged." : ""),
              true);
        return false;
    }

    tell ("Saved the measurement as " + Wording::quoted (file.getFileName()) + ".", false);
    return true;
}

// Draws the graph's part of the screen into an image by calling the paint methods directly, so
// children lying over the graph, such as the notice, are not in the picture.
juce::Image StepSix::createGraphPicture()
{
    const auto area = graphView->getBounds();
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (image);
    {
        // The grid, captions and all, belongs to the screen's picture behind the graph.
        juce::Graphics::ScopedSaveState state (g);
        // Shifts the drawing by (-77, -491), so that the graph's corner on the screen lands on the
        // image's corner at (0, 0).
        g.setOrigin (-area.getPosition());
        paint (g);
    }
    // Runs after the saved state is restored, because the graph draws in its own coordinates,
    // which start at (0, 0).
    graphView->paint (g);
    return image;
}

bool StepSix::savePictureTo (const juce::File& file)
{
    return writePicture (file, createGraphPicture(), "Saved a picture of the graph as " + Wording::quoted (file.getFileName()) + ".");
}

bool StepSix::saveSummaryTo (const juce::File& file)
{
    // The button is disabled in this case, but the method can also be called directly, and
    // summaryData() requires both answers.
    if (! (answers[0].has_value() && answers[1].has_value()))
    {
        // writePicture() is not reached on this path, so the folder is remembered here.
        rememberFolder (file.getParentDirectory());
        tell (Wording::summaryNotReady(), true);
        return false;
    }
    return writePicture (file, SummaryPicture::render (summaryData()), Wording::summarySaved (file.getFileName()));
}

// Encodes the whole picture in memory first, so a failure to encode leaves the file on disk
// untouched. The text in saved is shown only on success.
bool StepSix::writePicture (const juce::File& file, const juce::Image& image, const juce::String& saved)
{
    rememberFolder (file.getParentDirectory());

    juce::MemoryOutputStream png;
    const bool existed = file.existsAsFile();
    juce::String why;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        why = "the picture could not be made";
    else
        why = MeasurementFile::replaceWithData (file, png.getMemoryBlock());

    if (why.isNotEmpty())
    {
        tell ("Could not save " + Wording::quoted (file.getFileName()) + ": " + why + "."
                  + (existed ? " The file already there is unchanged." : ""),
              true);
        return false;
    }

    tell (saved, false);
    return true;
}

// Reads a file, fits it to the graph's frequencies and level, and shows it as the held curve. The
// refusals come before anything is changed, so a file that cannot be used leaves the held curve,
// the suggestion and a pending check alone.
bool StepSix::openFrom (const juce::File& file)
{
    rememberFolder (file.getParentDirectory());

    // Returns false so that a refusal can be reported and returned in one statement.
    const auto refuse = [this, &file] (const juce::String& why)
    {
        tell (Wording::couldNotOpen (file.getFileName(), why), true);
        return false;
    };

    const auto read = MeasurementFile::read (file);
    if (! read.ok())
        return refuse (read.error);

    // Before any measurement the graph has no frequencies yet: take the ones a measurement has.
    const juce::Array<float> grid = graphView->getFrequencies().isEmpty()
                                        ? QuarvelAudioEngine::getInstance()->getMeasuredFreqs()
                                        : graphView->getFrequencies();
    // The curve must have one level per graph frequency, whatever spacing the file uses.
    auto levels = MeasurementFile::resample (read.curve, grid);

    // Counts the points that can really be drawn: inside the file range and with a finite level. A
    // line needs at least two.
    int drawn = 0;
    for (int i = 0; i < grid.size(); ++i)
        if (grid.getUnchecked (i) >= (float) MeasurementFile::lowestHz && grid.getUnchecked (i) <= (float) MeasurementFile::highestHz
            && std::isfinite (levels.getUnchecked (i)))
            ++drawn;
    if (drawn < 2)
        return refuse ("its points between 20 and 500 Hz lie too close together to draw");

    // Works on dB, so it comes before the division below, which turns 6 dB into 0.3 graph units.
    MeasurementFile::levelToBandMean (levels, grid);
    for (auto& v : levels)
        v = (float) (v / dbPerCurveUnit);

    // The held curve a pending check compares with is replaced.
    cancelCheck();
    graphView->setHeldCurve (levels, grid);
    // A suggestion about the replaced curve would no longer match anything on the graph, even if
    // cancelCheck() has only just restored it. One about the current curve stays.
    if (suggestionOf == SuggestionOf::heldCurve)
        dropSuggestion();
    updateFileButtons();
    tell ("Opened " + Wording::quoted (file.getFileName()) + " as the held measurement.", false);
    return true;
}
