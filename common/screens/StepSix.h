// Wizard state 6: the room measurement. The user picks the speaker, measures, watches the progress
// bar and reads the measured response; a curve can be held for comparison with the next one, saved
// as a text file or a picture, and a saved one opened again as the held curve. After a suggested
// cut, "Check my setting" makes the next measurement of that speaker a check of the knobs. Once
// the left and the right speaker each have a suggestion, a card shows both settings at once and
// "Save summary…" writes them with both curves as a one-page picture.
#pragma once
#include <memory>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/MeasurementFile.h"
#include "app/SummaryPicture.h"
#include "audio/MeasurementOutcome.h"
#include "screens/StateDelegator.h"
#include "MeasuredPower.h"
#include "SettingSuggester.h"

class AudioRouteLine;
class ProgressSlider;
class GraphView;
class GraphNotice;
class SuggestionBanner;
class BothSpeakersCard;
class ListeningPositionsLine;
class MeasurementFailureBanner;
class SpeakerSetting;

class StepSix : public juce::Component,
                public juce::Button::Listener,
                public StateDelegator
{
public:
    StepSix();
    ~StepSix() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void enteringState() override;
    void exitingState() override;
    void buttonClicked (juce::Button* b) override;

    bool getIsCheckingBoth() const;
    bool getIsCheckingLeft() const;
    bool getIsCheckingRight() const;

    /** A measurement is about to start: lock the controls and drop the current curve. */
    void beginningAnalysis();
    /** The measurement has ended: unlock and show its result and suggested setting if it is
        valid, else why it failed. */
    void endingAnalysis();
    /** The same for a given result: the record of a measurement that succeeded, or nullptr and
        how it failed. The record is copied from, not kept. */
    void endingAnalysis (SpeakerSetting* results, const juce::Array<float>& frequencies, MeasurementOutcome outcome);
    /** Says why a measurement with this result code failed, under the graph, until the next
        measurement starts; 0 says nothing. */
    void showMeasurementFailure (int resultCode);
    /** The same for a measurement's outcome, its cause told apart. */
    void showMeasurementFailure (MeasurementOutcome outcome);

    /** The sound devices in use, for the saved file's comments ("System default" until told). */
    void setDeviceDescription (const juce::String& description);
    /** The name of the microphone's calibration file, for the summary page (empty: none). */
    void setMicCalibrationName (const juce::String& name);
    /** Where the folder of the last file chosen is kept between runs; may be null, and then it
        is kept for this run only. */
    void setPropertiesFile (juce::PropertiesFile* properties);
    static const char* const lastFolderKey;

    /** What a save writes: the current curve as text, the graph as a picture, or the summary
        page of both speakers. */
    enum class SavedFile
    {
        measurement,
        picture,
        summary
    };
    /** What a save chooser's answer leads to: the file gets the extension when none was typed,
        and a file already there under the name really written is replaced only once the user
        has agreed to it (getReplaceQuestion() asks). */
    void saveChosenFile (const juce::File& chosen, SavedFile what);
    /** The question put before a save replaces a file, while it is up; else nullptr. */
    juce::AlertWindow* getReplaceQuestion() const noexcept { return replaceQuestion.getComponent(); }
    static const char* const replaceButtonText;
    static const char* const keepButtonText;

    /** Writes the current curve to file as text; false (with a notice saying why) when there is
        none or the file cannot be written, in which case nothing on disk has changed. */
    bool saveTo (const juce::File& file);
    /** Writes createGraphPicture() to file as a PNG, just as carefully. */
    bool savePictureTo (const juce::File& file);
    /** Writes the summary page of both speakers to file as a PNG, just as carefully; false with
        a notice while a speaker has no answer yet. */
    bool saveSummaryTo (const juce::File& file);
    /** Shows the curve in file as the held curve; on a bad file a notice says why and the
        held curve stays as it was. */
    bool openFrom (const juce::File& file);
    /** The graph as the user sees it: the grid of the screen's picture with the curves on it. */
    juce::Image createGraphPicture();
    /** Where the file choosers start: the last folder a file was saved to or opened from. */
    juce::File getLastFolder() const;

    /** The latest answer of the left (0) or right (1) speaker: the suggestion and curve of its
        latest successful measurement of that speaker alone. Only a newer such measurement
        replaces it: a failed one, one of both speakers together, Hold, Open, Back and leaving
        the screen keep it, so the card and the summary stay until a speaker is measured again. */
    const std::optional<SummaryPicture::Speaker>& getSpeakerAnswer (int speaker) const;
    /** What the summary page is drawn from; both speakers must have an answer. */
    SummaryPicture::Data summaryData() const;

    bool areResultsValid() const noexcept { return resultsValid; }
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
    MeasurementFailureBanner* getFailureBanner() const noexcept { return failureBanner.get(); }
    juce::ImageButton* getOpenButton() const noexcept { return openButton.get(); }
    juce::ImageButton* getSaveButton() const noexcept { return saveButton.get(); }
    juce::ImageButton* getSavePictureButton() const noexcept { return savePictureButton.get(); }
    /** The card with both speakers' settings, and its "Save summary…" button. */
    BothSpeakersCard* getSummaryCard() const noexcept { return summaryCard.get(); }
    juce::ImageButton* getSaveSummaryButton() const noexcept { return saveSummaryButton.get(); }
    /** Shown after a measurement, above the graph: which microphone position of the shown
        speaker's listening area it was, with "Add position" (measure that speaker at the next
        position, up to ListeningPositionsLine::kMaxPositions) and, once there are two or more,
        "Start over" (forget them, and the area's curve). */
    ListeningPositionsLine* getPositionsLine() const noexcept { return positionsLine.get(); }
    juce::Button* getAddPositionButton() const noexcept { return addPositionButton.get(); }
    juce::Button* getStartOverButton() const noexcept { return startOverButton.get(); }
    /** The speaker the next "Add position" measures; -1 while no area is shown. */
    int getAreaSpeaker() const noexcept { return areaSpeaker; }
    GraphNotice* getNotice() const noexcept { return notice.get(); }
    /** Shown while the line under the graph suggests a cut worked out from a measurement. */
    juce::ImageButton* getCheckButton() const noexcept { return checkButton.get(); }
    /** True from a click on "Check my setting" until a measurement of that speaker finds the
        setting works, or the check is cancelled (another speaker measured, a file opened over
        the held curve, the held curve replaced, or Back). */
    bool isCheckPending() const noexcept { return pendingCheck.has_value(); }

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
    static const char* openButton_png;
    static const int openButton_pngSize;
    static const char* openButtonOver_png;
    static const int openButtonOver_pngSize;
    static const char* openButtonDown_png;
    static const int openButtonDown_pngSize;
    static const char* saveButton_png;
    static const int saveButton_pngSize;
    static const char* saveButtonOver_png;
    static const int saveButtonOver_pngSize;
    static const char* saveButtonDown_png;
    static const int saveButtonDown_pngSize;
    static const char* savePictureButton_png;
    static const int savePictureButton_pngSize;
    static const char* savePictureButtonOver_png;
    static const int savePictureButtonOver_pngSize;
    static const char* savePictureButtonDown_png;
    static const int savePictureButtonDown_pngSize;
    static const char* checkSettingButton_png;
    static const int checkSettingButton_pngSize;
    static const char* checkSettingButtonOver_png;
    static const int checkSettingButtonOver_pngSize;
    static const char* checkSettingButtonDown_png;
    static const int checkSettingButtonDown_pngSize;
    static const char* saveSummaryButton_png;
    static const int saveSummaryButton_pngSize;
    static const char* saveSummaryButtonOver_png;
    static const int saveSummaryButtonOver_pngSize;
    static const char* saveSummaryButtonDown_png;
    static const int saveSummaryButtonDown_pngSize;

    /** The line that says which audio devices the runs use. */
    AudioRouteLine* getRouteLine() const noexcept { return routeLine.get(); }

private:
    void updateFileButtons();
    void saveWithoutAsking (const juce::File& file, SavedFile what);
    void askBeforeReplacing (const juce::File& file, SavedFile what);
    /** Writes a picture as a PNG, replacing the file only once it is complete; the notice says
        `saved` or why it failed. */
    bool writePicture (const juce::File& file, const juce::Image& image, const juce::String& saved);
    /** Keeps a successful measurement of one speaker as that speaker's answer. */
    void keepAnswer (const SpeakerSetting& record, const juce::Array<float>& frequencies);
    void updateSummaryCard();
    /** The graph no longer draws the measurement the suggestion line speaks of: it goes. */
    void dropSuggestion();
    void chooseFileToSave (SavedFile what);
    void chooseFileToOpen();
    void rememberFolder (const juce::File& folder);
    juce::String defaultFileName (SavedFile what) const;
    void tell (const juce::String& text, bool isProblem);
    void startCheck();
    /** Drops the pending check; if the line was telling what to do, it suggests again. */
    void cancelCheck();
    void showCheck (const SpeakerSetting& after);
    void updateCheckButton();
    void updatePositionsRow();
    void addPosition();
    void startOver();
    int tickedSpeaker() const;

    std::unique_ptr<AudioRouteLine> routeLine;
    bool resultsValid = false;
    bool measuring = false;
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
    std::unique_ptr<MeasurementFailureBanner> failureBanner;
    std::unique_ptr<juce::ImageButton> checkButton;
    std::unique_ptr<juce::ImageButton> openButton;
    std::unique_ptr<juce::ImageButton> saveButton;
    std::unique_ptr<juce::ImageButton> savePictureButton;
    std::unique_ptr<BothSpeakersCard> summaryCard;
    std::unique_ptr<ListeningPositionsLine> positionsLine;
    std::unique_ptr<juce::Button> addPositionButton;
    std::unique_ptr<juce::Button> startOverButton;
    // The listening area the graph shows: its speaker (-1: none) and positions so far.
    int areaSpeaker = -1;
    int areaPositions = 0;
    std::unique_ptr<juce::ImageButton> saveSummaryButton;
    std::unique_ptr<GraphNotice> notice;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::AlertWindow> replaceQuestion;

    // Which curve on the graph is the measurement the suggestion line was worked out from.
    enum class SuggestionOf
    {
        nothing,
        currentCurve,
        heldCurve
    };
    SuggestionOf suggestionOf = SuggestionOf::nothing;

    // A measurement's suggestion of a cut, kept to check the knobs against: the record itself
    // is overwritten by the next measurement. An area's check measures as many positions again,
    // and compares the positions taken together.
    struct MeasuredSuggestion
    {
        std::vector<SMeasuredPower> positions;
        SSuggestion suggestion;
        int speaker = 0;
    };
    /** The powers of the positions the record shows: its area's, else its own. */
    static std::vector<SMeasuredPower> positionsOf (const SpeakerSetting& record);
    // The one the line under the graph suggests now, while it can be checked.
    std::optional<MeasuredSuggestion> checkable;
    // The one the next measurement of its speaker is checked against.
    std::optional<MeasuredSuggestion> pendingCheck;
    // The line tells what to do for the pending check.
    bool showingInstruction = false;
    juce::Image background;

    // What the current curve's file says about it, taken when its measurement ended.
    MeasurementFile::Details shownDetails;
    juce::String deviceDescription { "System default" };
    juce::String micCalibrationName;
    // The left and the right speaker's latest answers.
    std::optional<SummaryPicture::Speaker> answers[2];
    juce::PropertiesFile* properties = nullptr;
    juce::File sessionFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepSix)
};
