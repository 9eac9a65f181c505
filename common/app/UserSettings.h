// What the program remembers for its user between runs, in one properties file in the user's
// application-data folder (on Linux $XDG_CONFIG_HOME or ~/.config, "VESSIK Quarvel/"): for now
// the audio devices and channels, and the microphone's calibration. Owned by the application object; the screens reach it through
// the state machine. A damaged file is replaced by the defaults, never trusted.
#pragma once

#include <memory>

#include <juce_data_structures/juce_data_structures.h>

#include "AudioDeviceList.h"
#include "AudioRoute.h"
#include "audio/MicCalibration.h"

class UserSettings
{
public:
    /** The keys of the audio route in the file. */
    static const char* const kHostApiKey;
    static const char* const kOutputDeviceKey;
    static const char* const kLeftChannelKey;
    static const char* const kRightChannelKey;
    static const char* const kInputDeviceKey;
    static const char* const kInputChannelKey;
    /** The keys of the microphone calibration: its file's name, and its points as text. */
    static const char* const kMicCalibrationNameKey;
    static const char* const kMicCalibrationKey;

    /** The program's own file: "VESSIK Quarvel.settings" beside its log. */
    static juce::PropertiesFile::Options defaultOptions();

    explicit UserSettings(const juce::PropertiesFile::Options& options = defaultOptions());
    /** A settings file of one's own choosing (tests). */
    explicit UserSettings(const juce::File& file);
    ~UserSettings();

    /** The file itself, for whatever else is to be remembered under keys of its own. Changes are
        written at once. */
    juce::PropertiesFile* getPropertiesFile() { return properties.get(); }

    /** True if the file was there but could not be read, or held values out of range; it has been
        replaced by the defaults (or its bad values were). */
    bool wasDamaged() const { return damaged; }

    /** The saved route; the system's defaults when nothing (or nothing usable) was saved. */
    SAudioRoute getAudioRoute() const;
    /** Remembers a route (a default route removes the keys). */
    void setAudioRoute(const SAudioRoute& route);

    /** What the saved route comes to on the devices there are. */
    struct Reconciled
    {
        SAudioRoute route;         // what this run uses
        juce::String notice;       // one line for the user on what fell back; empty when nothing did
        juce::StringArray renamed; // log lines: saved devices found again under new card numbers
    };

    /** Compares the saved route with the devices there are. A host API or device that is gone,
        or a channel the device does not have, falls back to the default; a device whose ALSA card
        numbers changed is used under its new name. All of it for this run only: the file keeps
        the user's choice until the user chooses again, so a device that is back next time is
        used again. */
    Reconciled reconcile(const CAudioDeviceList& devices) const;

    /** The saved microphone calibration; none when nothing (or nothing readable) was saved. It is
        kept in this file, so that moving or deleting the file it came from does not lose it. */
    MicCalibration getMicCalibration() const;
    /** Remembers a calibration (none removes the keys). */
    void setMicCalibration(const MicCalibration& calibration);

private:
    void open(const juce::File& file, const juce::PropertiesFile::Options& options);
    bool routeIsUsable() const;

    std::unique_ptr<juce::PropertiesFile> properties;
    bool damaged = false;

    JUCE_DECLARE_NON_COPYABLE(UserSettings)
};
