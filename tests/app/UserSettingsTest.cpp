// The per-user settings file: what it keeps, what a damaged one turns into, and what happens at
// start when a saved audio device is gone.
#include <cmath>

#include <gtest/gtest.h>

#include "widgets/AudioRouteLine.h"
#include "MessageLoop.h"
#include "widgets/NoticeLine.h"
#include "audio/QuarvelAudioEngine.h"
#include "app/QuarvelStateMachine.h"
#include "screens/StepFive.h"
#include "screens/StepFour.h"
#include "screens/StepSix.h"
#include "app/UserSettings.h"

namespace
{
SAudioRoute chosenRoute()
{
    SAudioRoute r;
    r.hostApi = "JACK Audio Connection Kit";
    r.outputDevice = "loopcard";
    r.inputDevice = juce::String(juce::CharPointer_UTF8("Mikrofon (Realtek\xc2\xae) <USB> & \"Co\"")).toStdString();
    r.leftOutput = 2;
    r.rightOutput = 1;
    r.inputChannel = 2;
    return r;
}

// The devices of the loopback rig, under one host API that is the default.
CAudioDeviceList rigDevices()
{
    CAudioDeviceList list;
    CAudioDeviceList::HostApi jack;
    jack.name = "JACK Audio Connection Kit";
    jack.isDefault = true;
    jack.outputs = { { "loopcard", 2 } };
    jack.inputs = { { "loopcard", 2 } };
    jack.defaultOutput = "loopcard";
    jack.defaultInput = "loopcard";
    list.hostApis = { jack };
    return list;
}

class UserSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QuarvelAudioEngine::quit();
        folder.deleteRecursively();
    }

    // A name of this test's own: tests run side by side would otherwise pick the same free
    // name and delete each other's files.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("quarvel-settings-" + juce::Uuid().toString());
    juce::File file = folder.getChildFile("VESSIK Quarvel.settings");
};
} // namespace

#if JUCE_WINDOWS
// Where the program keeps the file there: "VESSIK Quarvel\VESSIK Quarvel.settings" in the user's
// roaming application data, the folder %APPDATA% names.
TEST_F(UserSettingsTest, DefaultFileLivesInTheRoamingApplicationData)
{
    const auto appData = juce::SystemStats::getEnvironmentVariable("APPDATA", {});
    ASSERT_TRUE(juce::File::isAbsolutePath(appData)) << appData;
    EXPECT_EQ(UserSettings::defaultOptions().getDefaultFile(),
              juce::File(appData).getChildFile("VESSIK Quarvel").getChildFile("VESSIK Quarvel.settings"));
}
#else
// Where the program keeps the file: "VESSIK Quarvel/VESSIK Quarvel.settings" in the user's
// configuration folder, $XDG_CONFIG_HOME when it is set, else ~/.config.
TEST_F(UserSettingsTest, DefaultFileLivesInTheConfigurationFolder)
{
    const auto before = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    setenv("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    const auto withXdg = UserSettings::defaultOptions().getDefaultFile();
    unsetenv("XDG_CONFIG_HOME");
    const auto withoutXdg = UserSettings::defaultOptions().getDefaultFile();
    if (before.isNotEmpty())
        setenv("XDG_CONFIG_HOME", before.toRawUTF8(), 1);

    EXPECT_EQ(withXdg, folder.getChildFile("VESSIK Quarvel").getChildFile("VESSIK Quarvel.settings"));
    EXPECT_EQ(withoutXdg, juce::File("~/.config/VESSIK Quarvel/VESSIK Quarvel.settings"));
}
#endif

// A chosen route comes back as it was, next to whatever else the file keeps; choosing the
// defaults again removes it. Nothing there: the defaults.
TEST_F(UserSettingsTest, RouteRoundTripsBesideOtherKeys)
{
    {
        UserSettings settings(file);
        EXPECT_FALSE(settings.wasDamaged());
        EXPECT_TRUE(settings.getAudioRoute().IsDefault());
        settings.setAudioRoute(chosenRoute());
        settings.getPropertiesFile()->setValue("stepSix.lastFolder", "/home/someone/Measurements");
    }
    ASSERT_TRUE(file.existsAsFile());
    {
        UserSettings settings(file);
        EXPECT_FALSE(settings.wasDamaged());
        const auto route = settings.getAudioRoute();
        EXPECT_TRUE(route == chosenRoute()) << route.inputDevice;
        EXPECT_EQ(settings.getPropertiesFile()->getValue(UserSettings::kLeftChannelKey), "2");
        EXPECT_EQ(settings.getPropertiesFile()->getValue("stepSix.lastFolder"), "/home/someone/Measurements");
        settings.setAudioRoute({});
    }
    UserSettings settings(file);
    EXPECT_TRUE(settings.getAudioRoute().IsDefault());
    EXPECT_FALSE(settings.getPropertiesFile()->containsKey(UserSettings::kOutputDeviceKey));
    EXPECT_EQ(settings.getPropertiesFile()->getValue("stepSix.lastFolder"), "/home/someone/Measurements");
}

// Whatever is in the file, the program starts with a usable route: a file it cannot read, or
// values that cannot be a route, are replaced by the defaults (on disk too), and a good file is
// left alone.
TEST_F(UserSettingsTest, DamagedFilesAreReplacedByTheDefaults)
{
    auto value = [](const char* key, const char* v) {
        return juce::String("<VALUE name=\"") + key + "\" val=\"" + v + "\"/>";
    };
    const juce::String good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                              + value(UserSettings::kOutputDeviceKey, "loopcard")
                              + value(UserSettings::kLeftChannelKey, "2") + value(UserSettings::kRightChannelKey, "1")
                              + "</PROPERTIES>\n";
    juce::MemoryBlock binary;
    {
        juce::MemoryOutputStream out(binary, false);
        out.writeInt((int) juce::ByteOrder::makeInt('P', 'R', 'O', 'P'));
        out.writeInt(0x7fffffff); // a count of values the file cannot hold
        out.writeString("audio.outputDevice");
    }
    struct Case
    {
        const char* what;
        juce::MemoryBlock contents;
        bool damaged;
    };
    auto text = [](const juce::String& s) { return juce::MemoryBlock(s.toRawUTF8(), s.getNumBytesAsUTF8()); };
    auto inRoot = [&](const juce::String& values) {
        return text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n");
    };
    juce::MemoryBlock garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.append(&"\x00\xff\x13<&"[i % 5], 1);
    const Case cases[] = {
        { "a good file", text(good), false },
        { "an empty file", {}, true },
        { "garbage", garbage, true },
        { "XML cut short", text(good.substring(0, good.length() / 2)), true },
        { "another program's XML", text("<settings><VALUE name=\"audio.inputChannel\" val=\"2\"/></settings>"), true },
        { "a binary file with an impossible count", binary, true },
        { "a channel that is a word", inRoot(value(UserSettings::kLeftChannelKey, "left")), true },
        { "a channel of 0", inRoot(value(UserSettings::kInputChannelKey, "0")), true },
        { "a negative channel", inRoot(value(UserSettings::kRightChannelKey, "-2")), true },
        { "a channel beyond any device", inRoot(value(UserSettings::kInputChannelKey, "9999")), true },
        { "a fractional channel", inRoot(value(UserSettings::kInputChannelKey, "1.5")), true },
        { "left and right on one channel", inRoot(value(UserSettings::kLeftChannelKey, "2")), true },
        { "a device name as XML, which the program never writes",
          inRoot("<VALUE name=\"audio.outputDevice\"><x/></VALUE>"), true },
        // Both once stopped JUCE's XML reader: the first loops for ever, the second reads past
        // its buffer.
        { "a processing instruction and a tag cut short", text("<PROPERTIES><?x?>o<s"), true },
        { "a value that is not UTF-8", juce::MemoryBlock("<a b=\"\xff", 6), true },
        { "an unknown reference in a value", inRoot(value(UserSettings::kOutputDeviceKey, "a &bogus; b")), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory());
        // (Replacing with no data would delete the file.)
        ASSERT_TRUE(c.contents.isEmpty() ? file.create().wasOk()
                                         : file.replaceWithData(c.contents.getData(), c.contents.getSize()));
        ASSERT_TRUE(file.existsAsFile());

        const auto started = juce::Time::getMillisecondCounter();
        UserSettings settings(file);
        EXPECT_LT(juce::Time::getMillisecondCounter() - started, 2000u);
        EXPECT_EQ(settings.wasDamaged(), c.damaged);
        const auto route = settings.getAudioRoute();
        if (c.damaged)
        {
            EXPECT_TRUE(route.IsDefault());
            // What is on disk now reads without complaint.
            UserSettings again(file);
            EXPECT_FALSE(again.wasDamaged());
            EXPECT_TRUE(again.getAudioRoute().IsDefault());
        }
        else if (juce::String(c.what) == "a good file")
        {
            EXPECT_EQ(route.outputDevice, "loopcard");
            EXPECT_EQ(route.leftOutput, 2);
            EXPECT_EQ(route.rightOutput, 1);
            EXPECT_EQ(route.inputChannel, 1);
        }
        settings.setAudioRoute(chosenRoute());
        EXPECT_TRUE(UserSettings(file).getAudioRoute() == chosenRoute()) << "the replaced file does not take a route";
    }
}

// At start, a saved device, sound system or channel that is not there any more falls back to
// the default for this run; the user is told in one line, and the file keeps what was chosen.
TEST_F(UserSettingsTest, VanishedDevicesFallBackWithANotice)
{
    auto route = [](const char* host, const char* out, const char* in, int left, int right, int mic) {
        SAudioRoute r;
        r.hostApi = host;
        r.outputDevice = out;
        r.inputDevice = in;
        r.leftOutput = left;
        r.rightOutput = right;
        r.inputChannel = mic;
        return r;
    };
    const juce::String open(juce::CharPointer_UTF8("\xe2\x80\x9c"));
    const juce::String close(juce::CharPointer_UTF8("\xe2\x80\x9d"));
    struct Case
    {
        const char* what;
        SAudioRoute saved;
        SAudioRoute after;
        juce::String notice;
    };
    const Case cases[] = {
        { "all there", route("", "loopcard", "loopcard", 2, 1, 2), route("", "loopcard", "loopcard", 2, 1, 2), {} },
        { "defaults", SAudioRoute(), SAudioRoute(), {} },
        { "output gone", route("", "USB Speakers", "loopcard", 2, 1, 2), route("", "", "loopcard", 1, 2, 2),
          "The saved audio device " + open + "USB Speakers" + close + " is not available; using the system default." },
        { "input gone", route("", "loopcard", "USB Mic", 2, 1, 2), route("", "loopcard", "", 2, 1, 1),
          "The saved audio device " + open + "USB Mic" + close + " is not available; using the system default." },
        { "both gone", route("", "USB Speakers", "USB Mic", 1, 2, 1), SAudioRoute(),
          "The saved audio devices " + open + "USB Speakers" + close + " and " + open + "USB Mic" + close
              + " are not available; using the system defaults." },
        { "one interface gone", route("", "USB Box", "USB Box", 3, 4, 2), SAudioRoute(),
          "The saved audio device " + open + "USB Box" + close + " is not available; using the system default." },
        { "sound system gone", route("ASIO", "loopcard", "loopcard", 1, 2, 1), SAudioRoute(),
          "The saved sound system " + open + "ASIO" + close + " is not available; using the system default devices." },
        { "channels the devices lack", route("", "loopcard", "", 3, 4, 5), route("", "loopcard", "", 1, 2, 1),
          "The saved channels are not available on these devices; using the default channels." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        UserSettings settings(file);
        settings.setAudioRoute(c.saved);
        const auto checked = settings.reconcile(rigDevices());
        EXPECT_EQ(checked.notice, c.notice);
        EXPECT_TRUE(checked.route == c.after) << checked.route.outputDevice;
        EXPECT_TRUE(checked.renamed.isEmpty());
        EXPECT_TRUE(settings.getAudioRoute() == c.saved);
        EXPECT_TRUE(UserSettings(file).getAudioRoute() == c.saved) << "the fallback was saved";
    }
}

// ALSA numbers its cards in the order they appear, so the same interface may come back under
// another "(hw:N,M)". A saved name that is gone is found again without its numbers, used, and
// logged; an exact name still wins, and a name the numbers alone tell apart is not guessed.
TEST_F(UserSettingsTest, RenumberedCardsAreFoundAgain)
{
    const std::string usb2 = "USB Audio: - (hw:2,0)";
    const std::string usb1 = "USB Audio: - (hw:1,0)";
    const std::string usb3 = "USB Audio: - (hw:3,0)";
    const std::string builtIn = "HDA Intel PCH: ALC892 Analog (hw:0,0)";
    auto alsa = [&](std::vector<std::string> names) {
        CAudioDeviceList list;
        CAudioDeviceList::HostApi host;
        host.name = "ALSA";
        host.isDefault = true;
        for (const auto& n : names)
        {
            host.outputs.push_back({ n, 4 });
            host.inputs.push_back({ n, 2 });
        }
        host.defaultOutput = host.defaultInput = builtIn;
        list.hostApis = { host };
        return list;
    };
    auto route = [](const std::string& out, const std::string& in) {
        SAudioRoute r;
        r.hostApi = "ALSA";
        r.outputDevice = out;
        r.inputDevice = in;
        r.leftOutput = 3;
        r.rightOutput = 4;
        r.inputChannel = 2;
        return r;
    };
    const juce::String open(juce::CharPointer_UTF8("\xe2\x80\x9c"));
    const juce::String close(juce::CharPointer_UTF8("\xe2\x80\x9d"));
    const juce::String foundAgain = "The saved audio device " + open + usb2 + close + " is now called " + open + usb1
                                    + close + "; using it.";
    struct Case
    {
        const char* what;
        CAudioDeviceList devices;
        SAudioRoute saved;
        SAudioRoute used;
        juce::StringArray renamed;
        bool fellBack;
    };
    SAudioRoute builtInOnly = route("", "");
    builtInOnly.leftOutput = 1;
    builtInOnly.rightOutput = 2;
    builtInOnly.inputChannel = 1;
    const Case cases[] = {
        { "renumbered", alsa({ builtIn, usb1 }), route(usb2, usb2), route(usb1, usb1), { foundAgain }, false },
        { "renumbered output, input as it was", alsa({ builtIn, usb1 }), route(usb2, builtIn), route(usb1, builtIn),
          { foundAgain }, false },
        { "exact name beside a renumbered one", alsa({ usb1, builtIn, usb2 }), route(usb2, usb2), route(usb2, usb2), {},
          false },
        { "two of one make", alsa({ builtIn, usb1, usb3 }), route(usb2, usb2), builtInOnly, {}, true },
        { "another card only", alsa({ builtIn }), route(usb2, usb2), builtInOnly, {}, true },
        { "numbers that are not ALSA's", alsa({ builtIn, "USB Audio: - (hw:1,0)x" }), route(usb2, usb2), builtInOnly,
          {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        UserSettings settings(file);
        settings.setAudioRoute(c.saved);
        const auto checked = settings.reconcile(c.devices);
        EXPECT_TRUE(checked.route == c.used) << checked.route.outputDevice << " / " << checked.route.inputDevice;
        EXPECT_EQ(checked.renamed, c.renamed);
        EXPECT_EQ(checked.notice.isNotEmpty(), c.fellBack) << checked.notice;
        EXPECT_TRUE(UserSettings(file).getAudioRoute() == c.saved);
    }
}

// The program at start with a saved device that is gone: the check (here given the lists
// directly) tells the connection step, the runs and the device lines use the default.
TEST_F(UserSettingsTest, StartWithAVanishedDeviceShowsTheNoticeOnTheConnectionStep)
{
    {
        UserSettings saved(file);
        saved.setAudioRoute(chosenRoute());
    }
    UserSettings settings(file);
    QuarvelStateMachine machine;
    machine.setUserSettings(&settings);
    EXPECT_TRUE(QuarvelAudioEngine::getInstance()->getAudioRoute() == chosenRoute());
    EXPECT_EQ(machine.getStepSix()->getRouteLine()->getText(),
              juce::String(juce::CharPointer_UTF8("Output: loopcard (2/1) \xc2\xb7 Input: ")) + chosenRoute().inputDevice
                  + juce::String(juce::CharPointer_UTF8(" (2) \xc2\xb7 JACK Audio Connection Kit")));

    machine.checkSavedDevices(rigDevices());
    const auto notice = machine.getStepFour()->getNotice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->getText().startsWith(juce::String(juce::CharPointer_UTF8("The saved audio device \xe2\x80\x9cMikrofon"))))
        << notice->getText();
    EXPECT_EQ(machine.getAudioNotice(), notice->getText());
    const SAudioRoute now = QuarvelAudioEngine::getInstance()->getAudioRoute();
    EXPECT_EQ(now.inputDevice, "");
    EXPECT_EQ(now.inputChannel, 1);
    EXPECT_EQ(now.outputDevice, "loopcard");
    EXPECT_TRUE(settings.getAudioRoute() == chosenRoute()) << "the fallback replaced the saved choice";
    EXPECT_EQ(machine.getStepFive()->getRouteLine()->getText(),
              juce::String(juce::CharPointer_UTF8("Output: loopcard (2/1) \xc2\xb7 Input: System default (1) \xc2\xb7 "
                                                  "JACK Audio Connection Kit")));

    // With nothing saved there is nothing to check, and the line says so.
    QuarvelStateMachine plain;
    UserSettings empty(folder.getChildFile("other.settings"));
    plain.setUserSettings(&empty);
    EXPECT_TRUE(QuarvelAudioEngine::getInstance()->getAudioRoute().IsDefault());
    EXPECT_EQ(plain.getStepFive()->getRouteLine()->getText(),
              juce::String(juce::CharPointer_UTF8("Output: System default (1/2) \xc2\xb7 Input: System default (1)")));
    EXPECT_FALSE(plain.getStepFour()->getNotice()->isVisible());
}

// One start without the interface must not cost the user the choice: the fallback lasts that
// run, the file stays as it was, and the next start with the interface back uses it again. A
// card that ALSA numbered anew is used under its new name and the log says so. Only a choice in
// the audio set-up changes the file.
TEST_F(UserSettingsTest, AFallbackLastsOneRunAndTheFileKeepsTheChoice)
{
    struct LogLines : juce::Logger
    {
        juce::StringArray lines;
        void logMessage(const juce::String& message) override { lines.add(message); }
    } log;
    juce::Logger::setCurrentLogger(&log);

    const juce::StringArray keys { UserSettings::kHostApiKey,      UserSettings::kOutputDeviceKey,
                                   UserSettings::kLeftChannelKey,  UserSettings::kRightChannelKey,
                                   UserSettings::kInputDeviceKey,  UserSettings::kInputChannelKey };
    auto keysOnDisk = [&] {
        UserSettings reread(file);
        juce::StringArray values;
        for (const auto& key : keys)
            values.add(key + "=" + (reread.getPropertiesFile()->containsKey(key) ? reread.getPropertiesFile()->getValue(key)
                                                                                : juce::String("(none)")));
        return values.joinIntoString("\n");
    };
    // One start: the settings of that run, the machine, and the devices its check found.
    auto start = [&](const CAudioDeviceList& devices) {
        UserSettings settings(file);
        QuarvelStateMachine machine;
        machine.setUserSettings(&settings);
        machine.checkSavedDevices(devices);
        const auto notice = machine.getStepFour()->getNotice()->isVisible() ? machine.getAudioNotice() : juce::String();
        return std::make_pair(QuarvelAudioEngine::getInstance()->getAudioRoute(), notice);
    };

    auto withInput = rigDevices();
    withInput.hostApis[0].inputs.push_back({ chosenRoute().inputDevice, 2 });
    {
        UserSettings saved(file);
        saved.setAudioRoute(chosenRoute());
    }
    const auto chosenOnDisk = keysOnDisk();

    // Without the microphone's interface: the default input, the notice, the file untouched.
    const auto [without, notice] = start(rigDevices());
    EXPECT_EQ(without.inputDevice, "");
    EXPECT_TRUE(notice.startsWith("The saved audio device ")) << notice;
    EXPECT_TRUE(log.lines.contains("Audio set-up: " + notice));
    EXPECT_EQ(keysOnDisk(), chosenOnDisk);

    // With it back: the choice, and nothing to tell.
    const auto [back, quiet] = start(withInput);
    EXPECT_TRUE(back == chosenRoute()) << back.inputDevice;
    EXPECT_TRUE(quiet.isEmpty()) << quiet;
    EXPECT_EQ(keysOnDisk(), chosenOnDisk);

    // ALSA gave the card another number: used under its new name, logged, no notice.
    SAudioRoute usb;
    usb.hostApi = "ALSA";
    usb.outputDevice = usb.inputDevice = "USB Audio: - (hw:2,0)";
    usb.leftOutput = 3;
    usb.rightOutput = 4;
    {
        UserSettings saved(file);
        saved.setAudioRoute(usb);
    }
    const auto usbOnDisk = keysOnDisk();
    CAudioDeviceList renumbered;
    CAudioDeviceList::HostApi alsa;
    alsa.name = "ALSA";
    alsa.isDefault = true;
    alsa.outputs = { { "HDA Intel PCH: ALC892 Analog (hw:0,0)", 2 }, { "USB Audio: - (hw:1,0)", 4 } };
    alsa.inputs = alsa.outputs;
    renumbered.hostApis = { alsa };
    log.lines.clear();
    const auto [renamed, none] = start(renumbered);
    EXPECT_EQ(renamed.outputDevice, "USB Audio: - (hw:1,0)");
    EXPECT_EQ(renamed.inputDevice, "USB Audio: - (hw:1,0)");
    EXPECT_EQ(renamed.leftOutput, 3);
    EXPECT_TRUE(none.isEmpty()) << none;
    EXPECT_TRUE(log.lines.contains(juce::String(juce::CharPointer_UTF8(
        "Audio set-up: The saved audio device \xe2\x80\x9cUSB Audio: - (hw:2,0)\xe2\x80\x9d is now called "
        "\xe2\x80\x9cUSB Audio: - (hw:1,0)\xe2\x80\x9d; using it."))))
        << log.lines.joinIntoString("\n");
    EXPECT_EQ(keysOnDisk(), usbOnDisk);

    juce::Logger::setCurrentLogger(nullptr);
}

// The microphone's calibration is kept in the settings themselves: it comes back after its own
// file is gone, reaches the engine and the devices line at start, and "None" removes it. A kept
// calibration that cannot be read is no calibration, and costs nothing else in the file.
TEST_F(UserSettingsTest, MicCalibrationIsKeptInTheSettingsAndReachesTheEngine)
{
    ASSERT_TRUE(folder.createDirectory());
    const auto source = folder.getChildFile("UMIK 7000123.txt");
    juce::String text = "\"Sens Factor =-.7780dB\"\n";
    for (int i = 0; i < MicCalibration::maxPoints; ++i)   // as many points as a calibration may have
        text << juce::String(10.0 + 0.002 * i, 3) << "\t" << juce::String(std::sin(i * 0.01), 4) << "\t0\n";
    ASSERT_TRUE(source.replaceWithText(text));
    const auto read = MicCalibration::read(source);
    ASSERT_TRUE(read.ok()) << read.error;
    {
        UserSettings settings(file);
        EXPECT_TRUE(settings.getMicCalibration().isEmpty());
        settings.setAudioRoute(chosenRoute());
        settings.setMicCalibration(read.calibration);
    }
    ASSERT_TRUE(source.deleteFile());
    {
        UserSettings settings(file);
        EXPECT_FALSE(settings.wasDamaged());
        const auto kept = settings.getMicCalibration();
        EXPECT_EQ(kept.name, "UMIK 7000123.txt");
        EXPECT_EQ(kept.sensitivity, "Sens Factor =-.7780dB");
        EXPECT_EQ(kept.frequencies, read.calibration.frequencies);
        EXPECT_EQ(kept.deviationsDb, read.calibration.deviationsDb);
        EXPECT_TRUE(settings.getAudioRoute() == chosenRoute());

        QuarvelStateMachine machine;
        machine.setUserSettings(&settings);
        EXPECT_EQ(QuarvelAudioEngine::getInstance()->getMicCalibration().frequencies, kept.frequencies);
        EXPECT_TRUE(machine.getStepSix()->getRouteLine()->getText().endsWith(
            juce::String(juce::CharPointer_UTF8(" \xc2\xb7 Mic: UMIK 7000123.txt"))))
            << machine.getStepSix()->getRouteLine()->getText();

        settings.getPropertiesFile()->setValue(UserSettings::kMicCalibrationKey, "20 -1\n10 0\n");
        EXPECT_TRUE(settings.getMicCalibration().isEmpty());
        EXPECT_TRUE(settings.getAudioRoute() == chosenRoute());

        settings.setMicCalibration({});
        EXPECT_FALSE(settings.getPropertiesFile()->containsKey(UserSettings::kMicCalibrationKey));
        EXPECT_FALSE(settings.getPropertiesFile()->containsKey(UserSettings::kMicCalibrationNameKey));
    }
    QuarvelAudioEngine::getInstance()->setMicCalibration({});
}
