/*
 * Shows the audio route in use in a set of combo boxes, lets the user change it, and hands the
 * result to a callback on OK. The boxes themselves hold the choice: getRoute reads it back from
 * them for the level test, for OK and before the lists are refilled. Device lists and test levels
 * arrive later as replies from the probe, ending in setDeviceList, listingFailed or showLevel.
 * Until haveList is set, selectedHost returns null and the boxes offer just the default and the
 * route's own names. layOut and paint take their positions from the same rowsFor, so controls and
 * painted labels line up.
 */
#include "screens/AudioSetupDialog.h"

#include <cmath>

#include "widgets/PillButton.h"
#include "look/QuarvelSkin.h"
#include "look/Wording.h"

namespace
{
const int dialogWidth = 620;
// labelX and fieldRight leave the same margin on both sides: 28 on the left, and 620 - 592 = 28 on
// the right.
const int labelX = 28;
const int fieldX = 190;
const int fieldRight = 592;
const int rowHeight = 26;
// Distance from the top of one row to the top of the next. With a rowHeight of 26 this leaves 10
// pixels between controls.
const int rowPitch = 36;
const int captionGap = 26;
const int sectionGap = 18;
const int channelBoxWidth = 72;
const int calibrationButtonWidth = 200;
const int noneButtonWidth = 64;

// A level check that hears less than this hears nothing usable.
const float quietDb = -60.0f;


// Vertical positions in dialog pixels, shared by layOut, which places the controls, and paint,
// which draws the labels beside them. A new row needs an entry here and a use in both.
struct Rows
{
    int speakersCaption, host, output, channels, micCaption, input, mic, calibration, testCaption, test, rule, buttons,
        height;
};

// Walks down the dialog with y, adding each row's share. With the host row shown, host is 102,
// output 138, test 390 and height 524. Without it, everything from output down moves up by one
// rowPitch of 36, so output is 102 and height 488.
Rows rowsFor (bool hostShown)
{
    Rows r {};
    int y = 84;
    r.speakersCaption = y;
    y += captionGap - 8;
    r.host = y;
    // host gets a position even when hidden, but y does not advance, so the output row lands on
    // the same spot and no gap is left.
    if (hostShown)
        y += rowPitch;
    r.output = y;
    r.channels = y + rowPitch;
    y = r.channels + rowPitch + sectionGap;
    r.micCaption = y;
    y += captionGap - 8;
    r.input = y;
    r.mic = y + rowPitch;
    r.calibration = r.mic + rowPitch;
    y = r.calibration + rowPitch + sectionGap;
    r.testCaption = y;
    r.test = y + captionGap - 8;
    // The 46 pixels under the test row hold the lower part of the meter and its scale, which paint
    // draws below the Test button's row.
    r.rule = r.test + rowHeight + 46;
    r.buttons = r.rule + 16;
    r.height = r.buttons + rowHeight + 20;
    return r;
}

// Formats a level with one decimal. The sign is taken off with abs and put back from Wording, so
// -23.4 reads as 23.4 dBFS behind the skin's own minus sign instead of a hyphen.
juce::String dbText (float db)
{
    const auto magnitude = juce::String (std::abs (db), 1) + " dBFS";
    return db < 0.0f ? Wording::minusSign() + magnitude : magnitude;
}

// Text is placed by its baseline, not its top, which is why paint passes the caption position plus
// 8.
void caption (juce::Graphics& g, const juce::String& text, int baseline)
{
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldDark));
    g.setFont (QuarvelSkin::artworkFont (10.0f, true, 1.4f));
    g.drawSingleLineText (text, labelX, baseline);
}

// Turns the top of a row into a text baseline near the middle of its control: a row at 138 gets
// its label's baseline at 138 + 13 + 4 = 155.
void rowLabel (juce::Graphics& g, const juce::String& text, int x, int rowY)
{
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    g.setFont (QuarvelSkin::artworkFont (11.5f));
    g.drawSingleLineText (text, x, rowY + rowHeight / 2 + 4);
}
} // namespace

// Builds the controls, fills them from the route in use, then asks the probe for the lists if
// listDevices is set. initial keeps the route as it was on opening, while calibration is the
// dialog's own working copy, which changes before OK is pressed.
AudioSetupDialog::AudioSetupDialog (const SAudioRoute& current, const MicCalibration& currentCalibration, Chosen chosen,
                                    bool listDevices)
    : juce::Component ("Audio set-up"), initial (current), calibration (currentCalibration), onOk (std::move (chosen))
{
    // Set on the dialog so that the child controls inherit it. The destructor takes it off again
    // before look is destroyed.
    setLookAndFeel (&look);

    // Creates a box, listens to it and shows it as a child. addAndMakeVisible takes no ownership
    // here; the unique_ptr members keep the boxes alive. The listener is attached before the boxes
    // are filled, so the fill methods must not send notifications.
    auto makeBox = [this] (const char* name, const char* tooltip)
    {
        auto box = std::make_unique<juce::ComboBox> (name);
        box->setTooltip (tooltip);
        box->addListener (this);
        addAndMakeVisible (*box);
        return box;
    };
    hostBox = makeBox ("Sound system", "The computer's sound system the devices belong to...");
    outputBox = makeBox ("Output device", "The audio interface the speakers are connected to...");
    leftBox = makeBox ("Left speaker", "The output channel of the left speaker...");
    rightBox = makeBox ("Right speaker", "The output channel of the right speaker...");
    inputBox = makeBox ("Input device", "The audio interface the microphone is connected to...");
    micBox = makeBox ("Microphone channel", "The input channel of the microphone...");

    auto makeButton = [this] (const char* text, bool filled, const char* tooltip)
    {
        auto button = std::make_unique<PillButton> (text, filled);
        button->setTooltip (tooltip);
        button->addListener (this);
        addAndMakeVisible (*button);
        return button;
    };
    testButton = makeButton ("Test", false, "Play one second of noise on the left speaker and listen...");
    cancelButton = makeButton ("Cancel", false, "Close without changing anything...");
    okButton = makeButton ("OK", true, "Use these devices from now on...");
    calibrationButton = makeButton ("Microphone calibration...", false,
                                    "Choose the calibration file that came with the measurement microphone...");
    // Replaces the three dots of the literal with the ellipsis from Wording, which has to be
    // joined on at run time.
    calibrationButton->setButtonText ("Microphone calibration" + Wording::ellipsis());
    noCalibrationButton = makeButton ("None", false, "Measure without a microphone calibration...");
    noCalibrationButton->setEnabled (! calibration.isEmpty());

    probe = std::make_unique<AudioDeviceProbe>();

    // Until the lists arrive, the route in use is all there is to show.
    fillHosts (initial.hostApi);
    fillDevices (*outputBox, nullptr, initial.outputDevice);
    fillDevices (*inputBox, nullptr, initial.inputDevice);
    // Both lists reach the higher of the two channels, and at least 2, so that the channels in use
    // can be selected before the real count is known. A route on 3 and 4 gives both boxes the
    // entries 1 to 4.
    fillChannels (*leftBox, juce::jmax (2, initial.leftOutput, initial.rightOutput), initial.leftOutput);
    fillChannels (*rightBox, juce::jmax (2, initial.leftOutput, initial.rightOutput), initial.rightOutput);
    fillChannels (*micBox, initial.inputChannel, initial.inputChannel);
    // Stays off until setDeviceList or listingFailed turns it on.
    testButton->setEnabled (false);

    if (listDevices)
    {
        // A listing that comes quickly shows nothing; a slow one says so (see timerCallback).
        startTimer (kWaitingLineDelayMs);
        // Both a failed worker and a reply that cannot be parsed end in listingFailed. The
        // callback uses this, so the probe must not outlive the dialog.
        probe->start (AudioDeviceProbe::listRequest(), [this] (const AudioWorkerReply& reply)
        {
            CAudioDeviceList list;
            if (reply.resultCode == 0 && CAudioDeviceList::FromLines (reply.texts, list))
                setDeviceList (list);
            else
                listingFailed();
        });
    }

    // Starts at the height with the host row, 524. layOut then decides whether that row is shown
    // and shrinks the dialog to 488 if it is not.
    setSize (dialogWidth, rowsFor (true).height);
    layOut();
}

// The order matters: the timer and the probe call back into this object, so they go while the
// controls still exist, and the look is detached before its member is destroyed.
AudioSetupDialog::~AudioSetupDialog()
{
    stopTimer();
    probe.reset();
    setLookAndFeel (nullptr);
}

// The button getters are defined here because the header only forward-declares PillButton, and the
// conversion to juce::Button* needs the full type.
juce::Button* AudioSetupDialog::getTestButton() const noexcept { return testButton.get(); }
juce::Button* AudioSetupDialog::getOkButton() const noexcept { return okButton.get(); }
juce::Button* AudioSetupDialog::getCancelButton() const noexcept { return cancelButton.get(); }
juce::Button* AudioSetupDialog::getCalibrationButton() const noexcept { return calibrationButton.get(); }
juce::Button* AudioSetupDialog::getNoCalibrationButton() const noexcept { return noCalibrationButton.get(); }

// The options own the new dialog and pass it on to the window, which deletes it when the window
// goes. launchAsync returns at once, so the answer comes through chosen and not from this call.
void AudioSetupDialog::show (juce::Component* parent, const SAudioRoute& current, const MicCalibration& calibration,
                             Chosen chosen)
{
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new AudioSetupDialog (current, calibration, std::move (chosen)));
    options.dialogTitle = "Audio set-up";
    options.dialogBackgroundColour = juce::Colours::white;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.componentToCentreAround = parent;
    if (auto* window = options.launchAsync())
        window->setTitleBarHeight (20);
}

// Goes by index, not by text: 0 is the default entry and -1 means nothing is selected, and both
// give an empty name. Other entries give back the name they were filled with, so it can be
// compared with the names in the lists.
std::string AudioSetupDialog::nameIn (const juce::ComboBox& box)
{
    // The first entry is "System default", which a route says with an empty name.
    return box.getSelectedItemIndex() <= 0 ? std::string() : box.getText().toStdString();
}

// Null until a list has arrived, and callers must expect that. Afterwards the lookup uses the name
// in hostBox, so the box has to be filled before this is called.
const CAudioDeviceList::HostApi* AudioSetupDialog::selectedHost() const
{
    return haveList ? devices.FindHostApi (nameIn (*hostBox)) : nullptr;
}

// Rebuilds the box and selects chosen. Item ids start at 1 because JUCE keeps 0 for no selection:
// the default is 1 and host i is i + 2. Once a list is there, a name that is not in it leaves the
// default selected, which setDeviceList notices by reading the box back.
void AudioSetupDialog::fillHosts (const std::string& chosen)
{
    hostBox->clear (juce::dontSendNotification);
    hostBox->addItem ("System default", 1);
    int selected = 1;
    if (haveList)
    {
        for (size_t i = 0; i < devices.hostApis.size(); ++i)
        {
            const auto& host = devices.hostApis[i];
            hostBox->addItem (Wording::fromUtf8 (host.name), (int) i + 2);
            if (host.name == chosen)
                selected = (int) i + 2;
        }
    }
    else if (! chosen.empty())
    {
        // With no list to check against, the name in use is offered as it stands, so getRoute
        // still returns it.
        hostBox->addItem (Wording::fromUtf8 (chosen), 2);
        selected = 2;
    }
    // Sent without notification, since comboBoxChanged would treat this as the user's choice and
    // reset devices, channels and the test result.
    hostBox->setSelectedId (selected, juce::dontSendNotification);
}

// Works like fillHosts, with the same ids. A null list means that the devices are unknown: the box
// then holds the default and, if chosen is not empty, that name. If two devices share the chosen
// name the later one is selected, which reads back as the same name.
void AudioSetupDialog::fillDevices (juce::ComboBox& box, const std::vector<CAudioDeviceList::Device>* list,
                                    const std::string& chosen)
{
    box.clear (juce::dontSendNotification);
    box.addItem ("System default", 1);
    int selected = 1;
    if (list != nullptr)
    {
        for (size_t i = 0; i < list->size(); ++i)
        {
            box.addItem (Wording::fromUtf8 ((*list)[i].name), (int) i + 2);
            if ((*list)[i].name == chosen)
                selected = (int) i + 2;
        }
    }
    else if (! chosen.empty())
    {
        box.addItem (Wording::fromUtf8 (chosen), 2);
        selected = 2;
    }
    box.setSelectedId (selected, juce::dontSendNotification);
}

// Item ids are the channel numbers themselves, counted from 1, so getSelectedId gives the channel
// directly. At least one entry is made even for a count of 0, and a choice out of range falls back
// to 1: channel 5 on a device with 2 channels becomes 1.
void AudioSetupDialog::fillChannels (juce::ComboBox& box, int count, int chosen)
{
    box.clear (juce::dontSendNotification);
    for (int c = 1; c <= juce::jmax (1, count); ++c)
        box.addItem (juce::String (c), c);
    box.setSelectedId (chosen >= 1 && chosen <= count ? chosen : 1, juce::dontSendNotification);
}

// Number of channels to offer for the device selected in box, which must be outputBox when output
// is true and inputBox otherwise, because the fallbacks look at the matching channel boxes.
int AudioSetupDialog::channelsOf (const juce::ComboBox& box, bool output) const
{
    const auto* host = selectedHost();
    // Without a host there is no count to look up, so the entries already on offer are kept, with
    // at least two for a pair of speakers and one for the microphone.
    if (host == nullptr)
        return output ? juce::jmax (2, leftBox->getNumItems()) : juce::jmax (1, micBox->getNumItems());
    // The host's default device is passed along as well, because the name is empty while "System
    // default" is selected.
    const auto* device = CAudioDeviceList::FindDevice (output ? host->outputs : host->inputs, nameIn (box),
                                                       output ? host->defaultOutput : host->defaultInput);
    if (device == nullptr)
        return output ? 2 : 1;
    return device->channels;
}

void AudioSetupDialog::timerCallback()
{
    // JUCE timers repeat, so stopping here makes it fire once.
    stopTimer();
    if (haveList || ! probe->isBusy())
        return;
    statusIsCalibrations = false;
    status = "Still looking for audio devices" + Wording::ellipsis();
    repaint();
}

// Swaps the provisional entries for the real ones and keeps as much of the current choice as the
// list allows. It fills from the top down, hosts, then devices, then channels, because each step
// reads the selection made by the one before.
void AudioSetupDialog::setDeviceList (const CAudioDeviceList& list)
{
    stopTimer();
    // Must be read before any box is refilled, since clearing a box loses its selection. It takes
    // what the controls show now, which includes changes made while waiting.
    const SAudioRoute before = getRoute();
    devices = list;
    // Has to be set before fillHosts and selectedHost, which ignore devices while it is false.
    haveList = true;

    fillHosts (before.hostApi);
    const auto* host = selectedHost();
    juce::StringArray gone;
    if (! before.hostApi.empty() && nameIn (*hostBox) != before.hostApi)
        gone.add (before.hostApi);
    // If the wanted host is gone, hostBox now stands on the default, so the devices are looked up
    // there.
    fillDevices (*outputBox, host != nullptr ? &host->outputs : nullptr, before.outputDevice);
    fillDevices (*inputBox, host != nullptr ? &host->inputs : nullptr, before.inputDevice);
    if (! before.outputDevice.empty() && nameIn (*outputBox) != before.outputDevice)
        gone.addIfNotAlreadyThere (before.outputDevice);
    // A device missing as both output and input is named once, so the status line says "is" and
    // not "are".
    if (! before.inputDevice.empty() && nameIn (*inputBox) != before.inputDevice)
        gone.addIfNotAlreadyThere (before.inputDevice);

    fillChannels (*leftBox, channelsOf (*outputBox, true), before.leftOutput);
    fillChannels (*rightBox, channelsOf (*outputBox, true), before.rightOutput);
    // Channels that no longer exist both fall back to 1: a route on 3 and 4 meeting a two-channel
    // device ends up as 1 and 1. The pair is then reset to left 1, right 2.
    if (leftBox->getSelectedId() == rightBox->getSelectedId())
    {
        leftBox->setSelectedId (1, juce::dontSendNotification);
        rightBox->setSelectedId (2, juce::dontSendNotification);
    }
    fillChannels (*micBox, channelsOf (*inputBox, false), before.inputChannel);

    statusIsCalibrations = false;
    // Missing names come first, as they tell the user which choice was changed. The general
    // message follows if there is no host or one of its lists is empty.
    if (! gone.isEmpty())
        status = gone.joinIntoString (", ") + (gone.size() == 1 ? " is" : " are") + " not available.";
    else if (host == nullptr || host->outputs.empty() || host->inputs.empty())
        status = "No audio devices found; only the system default is offered.";
    else
        status.clear();

    testButton->setEnabled (! probe->isBusy());
    // Whether the host row is shown depends on the list, so the rows and the dialog's height may
    // change here.
    layOut();
    repaint();
}

// haveList stays false, so selectedHost keeps returning null and channelsOf goes on using the
// counts already in the boxes. The test is still allowed.
void AudioSetupDialog::listingFailed()
{
    stopTimer();
    statusIsCalibrations = false;
    status = "Could not list the audio devices; only the system default is offered.";
    testButton->setEnabled (true);
    repaint();
}

SAudioRoute AudioSetupDialog::getRoute() const
{
    SAudioRoute route;
    route.hostApi = nameIn (*hostBox);
    route.outputDevice = nameIn (*outputBox);
    route.inputDevice = nameIn (*inputBox);
    // getSelectedId gives 0 when nothing is selected; a route counts channels from 1, so the
    // lowest value returned is 1.
    route.leftOutput = juce::jmax (1, leftBox->getSelectedId());
    route.rightOutput = juce::jmax (1, rightBox->getSelectedId());
    route.inputChannel = juce::jmax (1, micBox->getSelectedId());
    return route;
}

// Runs for the user's changes, as the fill methods send no notification. The tests are separate
// ifs and not a chain, so a new host passes through all the steps below it: devices first, then
// the channels of the newly selected defaults.
void AudioSetupDialog::comboBoxChanged (juce::ComboBox* box)
{
    if (box == hostBox.get())
    {
        // Another sound system has other devices: start again from its defaults.
        const auto* host = selectedHost();
        fillDevices (*outputBox, host != nullptr ? &host->outputs : nullptr, {});
        fillDevices (*inputBox, host != nullptr ? &host->inputs : nullptr, {});
    }
    if (box == hostBox.get() || box == outputBox.get())
    {
        // Counted once, before leftBox is cleared, because channelsOf may fall back on the number
        // of entries in that box.
        const int count = channelsOf (*outputBox, true);
        fillChannels (*leftBox, count, 1);
        fillChannels (*rightBox, count, 2);
    }
    if (box == hostBox.get() || box == inputBox.get())
        fillChannels (*micBox, channelsOf (*inputBox, false), 1);

    // Left and right never share a channel: choosing one side's channel moves the other away.
    if (box == leftBox.get() || box == rightBox.get())
    {
        auto* other = box == leftBox.get() ? rightBox.get() : leftBox.get();
        // With right on 2, choosing 2 on the left moves right to 1; with right on 1, choosing 1 on
        // the left moves it to 2. No notification is sent, so the move does not call back in here.
        if (other->getSelectedId() == box->getSelectedId())
            other->setSelectedId (box->getSelectedId() == 1 ? 2 : 1, juce::dontSendNotification);
    }

    // A level heard on other devices says nothing about these.
    testText.clear();
    showMeter = false;
    repaint();
}

void AudioSetupDialog::buttonClicked (juce::Button* b)
{
    if (b == testButton.get())
    {
        startTest();
    }
    else if (b == okButton.get())
    {
        // Route and calibration leave the dialog together, through this call. Cancel does not make
        // it, so a calibration loaded or removed in the meantime is dropped with the dialog.
        if (onOk)
            onOk (getRoute(), calibration);
        close();
    }
    else if (b == calibrationButton.get())
    {
        chooseCalibration();
    }
    else if (b == noCalibrationButton.get())
    {
        removeCalibration();
    }
    else if (b == cancelButton.get())
    {
        // Waiting for the lists (or a test) ends here, its worker with it.
        stopTimer();
        probe->stop();
        close();
    }
}

// Ends the modal state, after which JUCE deletes the window and this dialog from the message loop,
// not inside this call. Without a DialogWindow around it, as when the component is used on its
// own, nothing happens.
void AudioSetupDialog::close()
{
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void AudioSetupDialog::chooseCalibration()
{
    // Kept in a member because the chooser works asynchronously and has to exist until its
    // callback has run.
    chooser = std::make_unique<juce::FileChooser> ("Choose the microphone's calibration file",
                                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                   "*.txt;*.cal;*.frd;*.csv");
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The dialog may be closed while the file chooser is open. The SafePointer then turns null and
    // the result is ignored; an empty File means the user cancelled.
    juce::Component::SafePointer<AudioSetupDialog> self (this);
    chooser->launchAsync (flags, [self] (const juce::FileChooser& fc)
    {
        const auto file = fc.getResult();
        if (self != nullptr && file != juce::File())
            self->useCalibrationFrom (file);
    });
}

// Reads the file completely before touching calibration, so a refused file leaves the previous one
// in use. statusIsCalibrations marks the message as this method's own, so that a later success or
// "None" clears it.
bool AudioSetupDialog::useCalibrationFrom (const juce::File& file)
{
    const auto read = MicCalibration::read (file);
    if (! read.ok())
    {
        status = Wording::couldNotOpen (file.getFileName(), read.error);
        statusIsCalibrations = true;
        repaint();
        return false;
    }
    calibration = read.calibration;
    noCalibrationButton->setEnabled (true);
    clearCalibrationStatus();
    return true;
}

void AudioSetupDialog::removeCalibration()
{
    calibration = {};
    noCalibrationButton->setEnabled (false);
    clearCalibrationStatus();
}

// The status line is shared with the device listing, and the flag tells whose message it shows.
void AudioSetupDialog::clearCalibrationStatus()
{
    // What the lists said stays; a refused file is done with.
    if (statusIsCalibrations)
        status.clear();
    statusIsCalibrations = false;
    repaint();
}

// Tests the route the boxes show now, before OK has been pressed. If the probe does not start, the
// button and text stay as they were; otherwise the button is off until showLevel gets the reply.
void AudioSetupDialog::startTest()
{
    const auto route = getRoute();
    const bool started = probe->start (AudioDeviceProbe::levelRequest (route),
                                       [this] (const AudioWorkerReply& reply) { showLevel (reply); });
    if (! started)
        return;
    testButton->setEnabled (false);
    testText = "Playing noise on the left speaker" + Wording::ellipsis();
    showMeter = false;
    repaint();
}

// Success needs both a zero result code and an "inputDb" value; anything else is shown as a failed
// test without a meter. The button comes back on in either case, so the test can be repeated.
void AudioSetupDialog::showLevel (const AudioWorkerReply& reply)
{
    testButton->setEnabled (true);
    const auto level = reply.values.find ("inputDb");
    if (reply.resultCode != 0 || level == reply.values.end())
    {
        testText = "The test failed: the devices could not be opened or stopped.";
        showMeter = false;
    }
    else
    {
        testLevelDb = (float) level->second;
        showMeter = true;
        // Exactly -60 still counts as heard, while -72.3 gives the advice to check device and
        // channel. The meter is shown for both, and is empty at or below -60.
        testText = testLevelDb < quietDb
                       ? "The microphone hears nothing (" + dbText (testLevelDb) + "): check its device and channel."
                       : "The microphone hears the left speaker at " + dbText (testLevelDb) + ".";
    }
    repaint();
}

void AudioSetupDialog::layOut()
{
    // The row appears when there is a real choice of hosts or when the route named one on opening.
    // It asks initial and not the box, so picking "System default" does not make the row vanish
    // under the user.
    const bool hostShown = haveList ? devices.hostApis.size() > 1 || ! initial.hostApi.empty()
                                    : ! initial.hostApi.empty();
    const Rows r = rowsFor (hostShown);
    hostBox->setVisible (hostShown);
    hostBox->setBounds (fieldX, r.host, fieldRight - fieldX, rowHeight);
    outputBox->setBounds (fieldX, r.output, fieldRight - fieldX, rowHeight);
    leftBox->setBounds (fieldX, r.channels, channelBoxWidth, rowHeight);
    rightBox->setBounds (fieldRight - channelBoxWidth, r.channels, channelBoxWidth, rowHeight);
    inputBox->setBounds (fieldX, r.input, fieldRight - fieldX, rowHeight);
    micBox->setBounds (fieldX, r.mic, channelBoxWidth, rowHeight);
    calibrationButton->setBounds (fieldX, r.calibration, calibrationButtonWidth, rowHeight);
    noCalibrationButton->setBounds (fieldRight - noneButtonWidth, r.calibration, noneButtonWidth, rowHeight);
    testButton->setBounds (labelX, r.test, 96, rowHeight);
    okButton->setBounds (fieldRight - 96, r.buttons, 96, rowHeight);
    cancelButton->setBounds (fieldRight - 96 - 12 - 96, r.buttons, 96, rowHeight);
    // Changing the size calls resized and so this method again. The second pass asks for the same
    // size, for which JUCE does not call resized, and the recursion ends.
    setSize (dialogWidth, r.height);
}

void AudioSetupDialog::resized()
{
    layOut();
}

void AudioSetupDialog::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);
    // Uses the visibility layOut has set instead of working it out again, so the labels follow the
    // controls.
    const Rows r = rowsFor (hostBox->isVisible());

    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artText));
    g.setFont (QuarvelSkin::artworkFont (17.0f, true));
    g.drawSingleLineText ("Audio devices and channels", labelX, 38);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artTextSoft));
    g.setFont (QuarvelSkin::artworkFont (11.0f));
    g.drawSingleLineText ("Where the speakers play and the microphone records. Remembered for next time.", labelX, 58);
    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    g.fillRect (labelX, 70, fieldRight - labelX, 1);

    caption (g, "SPEAKERS", r.speakersCaption + 8);
    if (hostBox->isVisible())
        rowLabel (g, "Sound system", labelX, r.host);
    rowLabel (g, "Output device", labelX, r.output);
    rowLabel (g, "Left speaker", labelX, r.channels);
    rowLabel (g, "Right speaker", fieldRight - channelBoxWidth - 104, r.channels);
    caption (g, "MICROPHONE", r.micCaption + 8);
    rowLabel (g, "Input device", labelX, r.input);
    rowLabel (g, "Microphone channel", labelX, r.mic);
    rowLabel (g, "Calibration", labelX, r.calibration);
    {
        // The file in use, or that there is none.
        const int x = fieldX + calibrationButtonWidth + 12;
        const bool none = calibration.isEmpty();
        g.setColour (QuarvelSkin::artworkColour (none ? QuarvelSkin::artTextFaint : QuarvelSkin::artText));
        g.setFont (QuarvelSkin::artworkFont (11.0f));
        // A long name gets the space up to the "None" button, 528 - 12 - 402 = 114 pixels, and may
        // be squeezed to 80 percent width before it is shortened.
        g.drawFittedText (none ? juce::String ("None") : calibration.name, x, r.calibration,
                          fieldRight - noneButtonWidth - 12 - x, rowHeight, juce::Justification::centredLeft, 1, 0.8f);
    }
    caption (g, "TEST", r.testCaption + 8);

    // What the test heard, with a meter from -60 to 0 dBFS under it.
    const int textX = labelX + 96 + 16;
    g.setColour (QuarvelSkin::artworkColour (testText.isEmpty() ? QuarvelSkin::artTextFaint : QuarvelSkin::artText));
    g.setFont (QuarvelSkin::artworkFont (11.0f));
    const auto explanation = testText.isNotEmpty() ? testText
                                                   : juce::String ("Plays one second of noise on the left speaker and listens.");
    // With the meter shown the text area shrinks to 22 pixels and ends at r.test + 18, two pixels
    // above the meter.
    g.drawFittedText (explanation, textX, r.test - 4, fieldRight - textX, showMeter ? 22 : rowHeight + 8,
                      juce::Justification::centredLeft, 2, 0.9f);
    if (showMeter)
    {
        const juce::Rectangle<float> meter ((float) textX, (float) r.test + 20.0f, (float) (fieldRight - textX), 6.0f);
        g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldTint));
        g.fillRoundedRectangle (meter, 3.0f);
        g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
        g.drawRoundedRectangle (meter, 3.0f, 1.0f);
        // Maps -60 to 0 dBFS onto 0 to 1 and clamps what lies outside: -30 gives (-30 + 60) / 60 =
        // 0.5, half of the 452 pixel meter, and a level above 0 fills it.
        const float share = juce::jlimit (0.0f, 1.0f, (testLevelDb - quietDb) / -quietDb);
        if (share > 0.0f)
        {
            g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGold));
            // At least 6 pixels wide, twice the corner radius, so a very low level still shows as
            // a round dot.
            g.fillRoundedRectangle (meter.withWidth (juce::jmax (6.0f, meter.getWidth() * share)), 3.0f);
        }
        g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artTextFaint));
        g.setFont (QuarvelSkin::artworkFont (9.0f));
        g.drawSingleLineText (Wording::minusSign() + "60", textX, (int) meter.getBottom() + 11);
        g.drawSingleLineText ("0 dBFS", fieldRight, (int) meter.getBottom() + 11, juce::Justification::right);
    }

    g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artGoldLight));
    g.fillRect (labelX, r.rule, fieldRight - labelX, 1);
    if (status.isNotEmpty())
    {
        g.setColour (QuarvelSkin::artworkColour (QuarvelSkin::artTextSoft));
        g.setFont (QuarvelSkin::artworkFont (10.5f));
        // Ends 12 pixels before the Cancel button, so a long list of missing devices wraps to a
        // second line instead of running under it.
        g.drawFittedText (status, labelX, r.buttons - 4, cancelButton->getX() - labelX - 12, rowHeight + 8,
                          juce::Justification::centredLeft, 2, 0.9f);
    }
}
