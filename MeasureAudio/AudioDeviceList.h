#pragma once

#include <string>
#include <vector>

// The audio devices the system offers, per host API: the outputs with at least two channels (a
// pair of speakers) and the inputs with at least one (a microphone). Made by asking PortAudio,
// and carried as text lines from the process that asked to the one that shows the lists.
class CAudioDeviceList
{
public:
    struct Device
    {
        std::string name;
        int channels = 0;
    };

    struct HostApi
    {
        std::string name;
        bool isDefault = false;
        std::vector<Device> outputs;
        std::vector<Device> inputs;
        std::string defaultOutput;   // the name of its default output, empty if it has none in the list
        std::string defaultInput;
    };

    std::vector<HostApi> hostApis;

    // Starts the library, reads the lists and terminates it again. Returns 0, or 1 when the
    // library could not be started (the lists are then empty).
    static int Enumerate(CAudioDeviceList& list);

    // The lists of a library that the caller has started.
    static CAudioDeviceList FromLibrary();

    // One line per host API and per device, in order; FromLines reads them back and refuses
    // anything else.
    std::vector<std::string> ToLines() const;
    static bool FromLines(const std::vector<std::string>& lines, CAudioDeviceList& list);

    // The host API of that name, the default one for an empty name; nullptr if there is none.
    const HostApi* FindHostApi(const std::string& name) const;
    // The device of that name in the list, the host API's default for an empty name; nullptr if
    // there is none.
    static const Device* FindDevice(const std::vector<Device>& devices, const std::string& name,
                                    const std::string& defaultName);
    // A name without ALSA's card and device numbers (" (hw:2,0)" at its end), which change when
    // cards are plugged in another order; any other name as it is.
    static std::string WithoutCardNumber(const std::string& name);
    // For a name with card numbers that the list no longer holds: the one device that is the same
    // but for its numbers. nullptr if there is none, or several (two interfaces of one make,
    // which their names cannot tell apart).
    static const Device* FindRenumbered(const std::vector<Device>& devices, const std::string& name);

    // A device name as lists and routes carry it: tabs and line breaks, which no line could
    // hold, become spaces.
    static std::string CleanName(const char* name);
};
