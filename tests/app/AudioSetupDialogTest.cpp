// The audio set-up dialog without a sound system: what its lists offer for the devices given,
// how the channel choices follow the devices, what OK hands over, and how a slow listing is waited for.
#include <gtest/gtest.h>

#include "screens/AudioSetupDialog.h"
#include "EngineTestSupport.h"
#include "FaultTestSupport.h"
#include "MessageLoop.h"
#include "ScreenTestSupport.h"

namespace
{
CAudioDeviceList twoSystems()
{
    CAudioDeviceList list;
    CAudioDeviceList::HostApi alsa;
    alsa.name = "ALSA";
    alsa.isDefault = true;
    alsa.outputs = { { "HDA Intel PCH: ALC892 Analog (hw:0,0)", 2 }, { "Scarlett 18i8 USB", 8 } };
    alsa.inputs = { { "HDA Intel PCH: ALC892 Analog (hw:0,0)", 2 }, { "Scarlett 18i8 USB", 4 } };
    alsa.defaultOutput = "HDA Intel PCH: ALC892 Analog (hw:0,0)";
    alsa.defaultInput = "HDA Intel PCH: ALC892 Analog (hw:0,0)";
    CAudioDeviceList::HostApi jack;
    jack.name = "JACK Audio Connection Kit";
    jack.outputs = { { "loopcard", 2 } };
    jack.inputs = { { "loopcard", 2 } };
    list.hostApis = { alsa, jack };
    return list;
}

juce::StringArray itemsOf(const juce::ComboBox* box)
{
    juce::StringArray items;
    for (int i = 0; i < box->getNumItems(); ++i)
        items.add(box->getItemText(i));
    return items;
}

const juce::String stillLooking = juce::String("Still looking for audio devices")
                                  + juce::String(juce::CharPointer_UTF8("\xe2\x80\xa6"));

// The dialog with its own listing worker, against no sound server, the listing slowed down.
class AudioSetupDialogSlowListingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        quarveltest::useNoSoundServer();
        quarveltest::setEnv("QUARVEL_TEST_FAULTS", "worker-lists-slowly");
    }
    void TearDown() override { quarveltest::unsetEnv("QUARVEL_TEST_FAULTS"); }
};

void choose(juce::ComboBox* box, const juce::String& text)
{
    for (int i = 0; i < box->getNumItems(); ++i)
        if (box->getItemText(i) == text)
        {
            box->setSelectedItemIndex(i, juce::sendNotificationSync);
            return;
        }
    ADD_FAILURE() << "no item " << text;
}
} // namespace

// Before the lists come, the route in use is what the dialog shows; with them, "System default"
// leads every list, the sound systems are offered because there are two, and each device's
// channels are what its channel lists offer.
TEST(AudioSetupDialogTest, ListsFollowTheDevicesAndOkHandsTheRouteOver)
{
    SAudioRoute current;
    current.outputDevice = "Scarlett 18i8 USB";
    current.leftOutput = 3;
    current.rightOutput = 4;
    SAudioRoute chosen;
    int oks = 0;
    AudioSetupDialog dialog(current, {}, [&](const SAudioRoute& r, const MicCalibration&) { chosen = r; ++oks; }, false);

    EXPECT_FALSE(dialog.getHostBox()->isVisible());
    EXPECT_EQ(itemsOf(dialog.getOutputBox()), juce::StringArray({ "System default", "Scarlett 18i8 USB" }));
    EXPECT_TRUE(dialog.getRoute() == current);

    dialog.setDeviceList(twoSystems());
    EXPECT_TRUE(dialog.getHostBox()->isVisible());
    EXPECT_EQ(itemsOf(dialog.getHostBox()), juce::StringArray({ "System default", "ALSA", "JACK Audio Connection Kit" }));
    EXPECT_EQ(itemsOf(dialog.getOutputBox()),
              juce::StringArray({ "System default", "HDA Intel PCH: ALC892 Analog (hw:0,0)", "Scarlett 18i8 USB" }));
    EXPECT_EQ(dialog.getOutputBox()->getText(), "Scarlett 18i8 USB");
    EXPECT_EQ(dialog.getLeftBox()->getNumItems(), 8);
    EXPECT_TRUE(dialog.getRoute() == current) << "the lists changed the route in use";
    // The default input is the built-in one, with two channels.
    EXPECT_EQ(dialog.getMicBox()->getNumItems(), 2);
    EXPECT_TRUE(dialog.getStatusText().isEmpty()) << dialog.getStatusText();

    // Left and right never share a channel.
    choose(dialog.getRightBox(), "3");
    EXPECT_EQ(dialog.getRightBox()->getText(), "3");
    EXPECT_NE(dialog.getLeftBox()->getText(), "3");

    choose(dialog.getInputBox(), "Scarlett 18i8 USB");
    EXPECT_EQ(itemsOf(dialog.getMicBox()), juce::StringArray({ "1", "2", "3", "4" }));
    choose(dialog.getMicBox(), "4");

    // Another output starts from its own channels 1 and 2.
    choose(dialog.getOutputBox(), "HDA Intel PCH: ALC892 Analog (hw:0,0)");
    EXPECT_EQ(itemsOf(dialog.getLeftBox()), juce::StringArray({ "1", "2" }));
    EXPECT_EQ(dialog.getLeftBox()->getText(), "1");
    EXPECT_EQ(dialog.getRightBox()->getText(), "2");

    quarveltest::click(dialog.getOkButton());
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(chosen.hostApi, "");
    EXPECT_EQ(chosen.outputDevice, "HDA Intel PCH: ALC892 Analog (hw:0,0)");
    EXPECT_EQ(chosen.leftOutput, 1);
    EXPECT_EQ(chosen.rightOutput, 2);
    EXPECT_EQ(chosen.inputDevice, "Scarlett 18i8 USB");
    EXPECT_EQ(chosen.inputChannel, 4);

    // Another sound system has other devices: its own defaults first.
    choose(dialog.getHostBox(), "JACK Audio Connection Kit");
    EXPECT_EQ(itemsOf(dialog.getOutputBox()), juce::StringArray({ "System default", "loopcard" }));
    EXPECT_EQ(dialog.getOutputBox()->getText(), "System default");
    EXPECT_EQ(dialog.getMicBox()->getText(), "1");
    quarveltest::click(dialog.getCancelButton());
    EXPECT_EQ(oks, 1) << "Cancel handed a route over";
}

// A device in use that the lists do not hold falls back to the default and the dialog says so;
// one sound system only is not offered as a choice.
TEST(AudioSetupDialogTest, ADeviceThatIsGoneFallsBackAndIsNamed)
{
    SAudioRoute current;
    current.inputDevice = "USB Mic";
    current.inputChannel = 2;
    AudioSetupDialog dialog(current, {}, {}, false);
    auto list = twoSystems();
    list.hostApis.pop_back();
    dialog.setDeviceList(list);

    EXPECT_FALSE(dialog.getHostBox()->isVisible());
    EXPECT_EQ(dialog.getInputBox()->getText(), "System default");
    EXPECT_EQ(dialog.getStatusText(), "USB Mic is not available.");
    EXPECT_EQ(dialog.getRoute().inputDevice, "");
    EXPECT_EQ(dialog.getRoute().inputChannel, 2) << "the default input has two channels";
}

// The microphone's calibration file: a good one is shown by its name and handed over with OK, one
// that is no calibration is refused with the reason and changes nothing, and "None" removes it.
TEST(AudioSetupDialogTest, CalibrationFileIsChosenRefusedOrRemoved)
{
    const auto folder = juce::File::createTempFile("calibrations");
    ASSERT_TRUE(folder.createDirectory());
    const auto good = folder.getChildFile("UMIK 7000123.txt");
    ASSERT_TRUE(good.replaceWithText("\"Sens Factor =-.7780dB, SERNO: 7000123\"\n20 -1.5\n100 0\n1000 0.5\n"));
    const auto bad = folder.getChildFile("notes.txt");
    ASSERT_TRUE(bad.replaceWithText("20 -1\n10 0\n"));

    MicCalibration handed;
    int oks = 0;
    AudioSetupDialog dialog({}, {}, [&](const SAudioRoute&, const MicCalibration& c) { handed = c; ++oks; }, false);
    EXPECT_TRUE(dialog.getMicCalibration().isEmpty());
    EXPECT_FALSE(dialog.getNoCalibrationButton()->isEnabled()) << "nothing to remove";

    ASSERT_TRUE(dialog.useCalibrationFrom(good));
    EXPECT_EQ(dialog.getMicCalibration().name, "UMIK 7000123.txt");
    EXPECT_EQ(dialog.getMicCalibration().sensitivity, "Sens Factor =-.7780dB");
    EXPECT_TRUE(dialog.getNoCalibrationButton()->isEnabled());

    EXPECT_FALSE(dialog.useCalibrationFrom(bad));
    EXPECT_EQ(dialog.getStatusText(), juce::String::fromUTF8("Could not open \xe2\x80\x9cnotes.txt\xe2\x80\x9d: "
                                                             "the frequency on line 2 is not above the one before it."));
    EXPECT_EQ(dialog.getMicCalibration().name, "UMIK 7000123.txt") << "a refused file changed the calibration";

    quarveltest::click(dialog.getOkButton());
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(handed.name, "UMIK 7000123.txt");
    EXPECT_EQ(handed.frequencies.size(), 3);

    quarveltest::click(dialog.getNoCalibrationButton());
    EXPECT_TRUE(dialog.getMicCalibration().isEmpty());
    EXPECT_FALSE(dialog.getNoCalibrationButton()->isEnabled());
    quarveltest::click(dialog.getOkButton());
    EXPECT_EQ(oks, 2);
    EXPECT_TRUE(handed.isEmpty());
    folder.deleteRecursively();
}

// A device that is slow to open keeps the listing waiting well past a run's few seconds of
// margin: the dialog says it is still looking (only after a moment, so a quick listing shows
// nothing) and the lists still come.
TEST_F(AudioSetupDialogSlowListingTest, TheDialogSaysItIsStillLookingAndTheListsCome)
{
    AudioSetupDialog dialog({}, {}, {});
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_TRUE(dialog.getStatusText().isEmpty()) << dialog.getStatusText();
    quarveltest::pumpFor(AudioSetupDialog::kWaitingLineDelayMs / 2);
    EXPECT_TRUE(dialog.getStatusText().isEmpty()) << dialog.getStatusText();

    EXPECT_TRUE(quarveltest::pumpUntil([&] { return dialog.getStatusText() == stillLooking; }, 3000))
        << dialog.getStatusText();
    EXPECT_FALSE(dialog.getTestButton()->isEnabled());

    // The Test button comes on when the listing is over, whichever way.
    EXPECT_TRUE(quarveltest::pumpUntil([&] { return dialog.getTestButton()->isEnabled(); },
                                       AudioWorkerRequest::kListBoundMs + 5000));
    const auto tookMs = juce::Time::getMillisecondCounter() - started;
    EXPECT_GT(tookMs, 6000u) << "the listing was not slowed down";
    EXPECT_TRUE(dialog.hasDeviceList()) << "the listing was cut short: " << dialog.getStatusText();
    EXPECT_NE(dialog.getStatusText(), stillLooking);
    EXPECT_TRUE(quarveltest::audioWorkerChildren().empty());
}

// Cancel while the lists are awaited closes the dialog at once and leaves no worker behind.
TEST_F(AudioSetupDialogSlowListingTest, CancelEndsTheWaitAndItsWorker)
{
    juce::DialogWindow window("Audio set-up", juce::Colours::white, true, false);
    auto* dialog = new AudioSetupDialog({}, {}, {});
    window.setContentOwned(dialog, true);
    window.enterModalState(false);

    ASSERT_TRUE(quarveltest::pumpUntil([&] { return dialog->getStatusText() == stillLooking; }, 3000));
    const auto workers = quarveltest::audioWorkerChildren();
    ASSERT_EQ(workers.size(), 1u);

    const auto pressed = juce::Time::getMillisecondCounter();
    quarveltest::click(dialog->getCancelButton());
    EXPECT_TRUE(quarveltest::pumpUntil([&] { return ! window.isCurrentlyModal(); }, 3000)) << "Cancel did not close it";
    EXPECT_LT(juce::Time::getMillisecondCounter() - pressed, 3000u);
    EXPECT_TRUE(quarveltest::processGone(workers[0]));
    EXPECT_TRUE(quarveltest::audioWorkerChildren().empty());
}
