// The settings file as the program finds it at start: any bytes give a usable route (a damaged
// file is replaced by the defaults), what the program then writes reads back undamaged, and
// comparing the route with the devices there are keeps it usable.
#include <cstddef>
#include <cstdint>
#include <unistd.h>

#include "FuzzSupport.h"
#include "app/UserSettings.h"

namespace
{
juce::File settingsFile()
{
    // One folder per process: parallel fuzzing jobs must not share the file.
    static const juce::File file = [] {
        const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("quarvel-fuzz-settings-" + juce::String(getpid()));
        folder.createDirectory();
        return folder.getChildFile("VESSIK Quarvel.settings");
    }();
    return file;
}

CAudioDeviceList someDevices()
{
    CAudioDeviceList list;
    CAudioDeviceList::HostApi alsa;
    alsa.name = "ALSA";
    alsa.isDefault = true;
    alsa.outputs = { { "USB Audio CODEC: - (hw:1,0)", 2 }, { "default", 32 } };
    alsa.inputs = { { "USB Audio CODEC: - (hw:1,0)", 1 }, { "default", 32 } };
    alsa.defaultOutput = alsa.defaultInput = "default";
    CAudioDeviceList::HostApi jack;
    jack.name = "JACK Audio Connection Kit";
    jack.outputs = { { "system", 8 } };
    jack.inputs = { { "system", 2 } };
    list.hostApis = { alsa, jack };
    return list;
}

void expectUsable(const SAudioRoute& route)
{
    FUZZ_EXPECT(route.leftOutput >= 1 && route.rightOutput >= 1 && route.inputChannel >= 1);
    FUZZ_EXPECT(route.leftOutput != route.rightOutput);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = settingsFile();
    FUZZ_EXPECT(file.replaceWithData(data, size));
    {
        UserSettings settings(file);
        expectUsable(settings.getAudioRoute());
        // A kept calibration is a whole one or none.
        const auto calibration = settings.getMicCalibration();
        FUZZ_EXPECT(calibration.frequencies.size() == calibration.deviationsDb.size());
    }
    {
        // What was kept or written in its place is the program's own file now.
        UserSettings settings(file);
        FUZZ_EXPECT(! settings.wasDamaged());
        settings.reconcile(someDevices());
        expectUsable(settings.getAudioRoute());
    }
    UserSettings again(file);
    FUZZ_EXPECT(! again.wasDamaged());
    return 0;
}
