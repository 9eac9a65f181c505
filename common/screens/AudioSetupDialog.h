// The audio set-up, opened from the connection step: which sound system, output device and
// output channels the speakers are on, which input device and channel the microphone is on and
// the microphone's calibration file, and a test that plays one second of noise on the left
// speaker and shows what the microphone hears.
// The lists come from an audio worker process, so a sound system that hangs cannot freeze it.
#pragma once
#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "AudioDeviceList.h"
#include "audio/AudioDeviceProbe.h"
#include "AudioRoute.h"
#include "audio/MicCalibration.h"
#include "look/AudioSetupLook.h"

class PillButton;

class AudioSetupDialog : public juce::Component,
                         private juce::ComboBox::Listener,
                         private juce::Button::Listener,
                         private juce::Timer
{
public:
    using Chosen = std::function<void (const SAudioRoute&, const MicCalibration&)>;

    /** current, calibration: what is in use. onOk gets the route and calibration chosen when OK
        is pressed. listDevices: ask a worker for the lists at once (a test gives them with
        setDeviceList instead). */
    AudioSetupDialog (const SAudioRoute& current, const MicCalibration& calibration, Chosen onOk,
                      bool listDevices = true);
    ~AudioSetupDialog() override;

    /** How long a listing may take before the dialog says it is still looking. */
    static constexpr int kWaitingLineDelayMs = 800;

    /** Opens a dialog, modal, centred on parent, and returns at once; it closes itself. Cancel
        closes it at any time, also while the lists are awaited (their worker is stopped). */
    static void show (juce::Component* parent, const SAudioRoute& current, const MicCalibration& calibration,
                      Chosen onOk);

    /** Fills the lists; a device chosen before that is not in them falls back to the default. */
    void setDeviceList (const CAudioDeviceList& list);
    /** The lists could not be read: only the system default is offered. */
    void listingFailed();
    /** Shows a level check's outcome. */
    void showLevel (const AudioWorkerReply& reply);

    /** The route the controls show. */
    SAudioRoute getRoute() const;

    /** Takes the calibration from a file, as choosing it under "Microphone calibration…" does. A
        file that is no calibration is refused with the reason, and the calibration stays. */
    bool useCalibrationFrom (const juce::File& file);
    /** No calibration, as "None" does. */
    void removeCalibration();
    /** The calibration the dialog shows, which OK hands over. */
    const MicCalibration& getMicCalibration() const noexcept { return calibration; }

    bool hasDeviceList() const noexcept { return haveList; }
    const juce::String& getStatusText() const noexcept { return status; }
    const juce::String& getTestText() const noexcept { return testText; }
    juce::ComboBox* getHostBox() const noexcept { return hostBox.get(); }
    juce::ComboBox* getOutputBox() const noexcept { return outputBox.get(); }
    juce::ComboBox* getLeftBox() const noexcept { return leftBox.get(); }
    juce::ComboBox* getRightBox() const noexcept { return rightBox.get(); }
    juce::ComboBox* getInputBox() const noexcept { return inputBox.get(); }
    juce::ComboBox* getMicBox() const noexcept { return micBox.get(); }
    juce::Button* getTestButton() const noexcept;
    juce::Button* getOkButton() const noexcept;
    juce::Button* getCancelButton() const noexcept;
    juce::Button* getCalibrationButton() const noexcept;
    juce::Button* getNoCalibrationButton() const noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* b) override;
    void timerCallback() override;

    const CAudioDeviceList::HostApi* selectedHost() const;
    void fillHosts (const std::string& chosen);
    void fillDevices (juce::ComboBox& box, const std::vector<CAudioDeviceList::Device>* devices,
                      const std::string& chosen);
    void fillChannels (juce::ComboBox& box, int count, int chosen);
    int channelsOf (const juce::ComboBox& box, bool output) const;
    static std::string nameIn (const juce::ComboBox& box);
    void startTest();
    void chooseCalibration();
    void clearCalibrationStatus();
    void close();
    void layOut();

    AudioSetupLook look;   // outlives the controls that use it
    SAudioRoute initial;
    MicCalibration calibration;
    Chosen onOk;
    CAudioDeviceList devices;
    bool haveList = false;
    juce::String status;
    bool statusIsCalibrations = false;   // the status line says why a calibration file was refused
    juce::String testText;
    float testLevelDb = 0.0f;
    bool showMeter = false;

    std::unique_ptr<juce::ComboBox> hostBox, outputBox, leftBox, rightBox, inputBox, micBox;
    std::unique_ptr<PillButton> testButton, okButton, cancelButton, calibrationButton, noCalibrationButton;
    std::unique_ptr<juce::FileChooser> chooser;
    // Last, so that it goes first: a worker still running is killed before the controls go.
    std::unique_ptr<AudioDeviceProbe> probe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSetupDialog)
};
