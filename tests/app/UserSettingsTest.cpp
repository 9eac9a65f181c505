// The per-user settings file: what it keeps, what a damaged one turns into, and what happens at
// start when a saved audio device is gone.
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

    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("quarvel-settings", "", false);
    juce::File file = folder.getChildFile("VESSIK Quarvel.settings");
};
} // namespace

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
        { "a device name as XML", inRoot("<VALUE name=\"audio.outputDevice\"><x/></VALUE>"), false },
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
// the default; the user is told in one line, and the fallback is what is saved.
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
        EXPECT_EQ(settings.reconcile(rigDevices()), c.notice);
        EXPECT_TRUE(settings.getAudioRoute() == c.after) << settings.getAudioRoute().outputDevice;
        EXPECT_TRUE(UserSettings(file).getAudioRoute() == c.after) << "the fallback was not saved";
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
    EXPECT_TRUE(settings.getAudioRoute() == now);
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
