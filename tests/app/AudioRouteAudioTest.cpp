// Chosen devices and channels on the loopback sound server: the card's second microphone
// channel hears the loop through a +12 dB bell at 160 Hz, its first one plainly. A measurement
// shows the bell only when the second channel is chosen, a swapped speaker pair plays the left
// measurement into the right speaker's room, the device lists and the level check answer, and a
// device that is not there fails the run with its name in the log.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioDeviceList.h"
#include "audio/AudioDeviceProbe.h"
#include "audio/AudioWorkerProcess.h"
#include "EngineTestSupport.h"
#include "audio/QuarvelAudioEngine.h"
#include "SkipOrFail.h"

using quarveltest::CollectingLogger;
using quarveltest::joined;
using quarveltest::MessageRecorder;
using quarveltest::pumpUntil;

namespace
{
constexpr int kRunTimeoutMs = 120000;

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

bool rig(const std::string& command, const std::string& args = {})
{
    const std::string cmd = std::string("'") + QUARVEL_SOURCE_DIR + "/scripts/rig.sh' " + command + " '"
                            + env("QUARVEL_RIG_DIR") + "' " + args;
    return std::system(cmd.c_str()) == 0;
}

// Mean of a measured spectrum (dB / 20) over [loHz, hiHz].
double bandMean(const std::vector<float>& spectrum, const juce::Array<float>& freqs, float loHz, float hiHz)
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < freqs.size(); ++i)
        if (freqs[i] >= loHz && freqs[i] <= hiHz)
        {
            sum += spectrum[(size_t) i];
            ++n;
        }
    return sum / std::max(n, 1);
}

SAudioRoute route(const std::string& host, const std::string& out, const std::string& in, int left, int right, int mic)
{
    SAudioRoute r;
    r.hostApi = host;
    r.outputDevice = out;
    r.inputDevice = in;
    r.leftOutput = left;
    r.rightOutput = right;
    r.inputChannel = mic;
    return r;
}

class AudioRouteAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (env("QUARVEL_RIG_DIR").empty())
            QUARVEL_SKIP_OR_FAIL("needs the loopback rig (scripts/run-tests.sh starts it)");
        ASSERT_FALSE(env("JACK_DEFAULT_SERVER").empty())
            << "QUARVEL_RIG_DIR is set but the rig's env.sh was not sourced";
        ASSERT_TRUE(rig("reset"));
        card = env("QUARVEL_RIG_CLIENT").empty() ? "loopcard" : env("QUARVEL_RIG_CLIENT");
        engine = QuarvelAudioEngine::getInstance();
        engine->addActionListener(&recorder);
    }

    void TearDown() override
    {
        if (engine != nullptr)
        {
            engine->removeActionListener(&recorder);
            QuarvelAudioEngine::quit();
        }
        if (! env("QUARVEL_RIG_DIR").empty())
            rig("reset");
    }

    // One measurement of the left speaker on `r`; its spectrum, or empty if it failed.
    std::vector<float> measureLeft(const SAudioRoute& r)
    {
        recorder.finishes = 0;
        engine->setAudioRoute(r);
        engine->startTests(QuarvelAudioEngine::Left);
        EXPECT_TRUE(pumpUntil([&] { return recorder.finishes > 0; }, kRunTimeoutMs)) << joined(logger.lines());
        if (! engine->hasValidTestResults())
            return {};
        std::vector<float> v(engine->getTestResults()->fftDataSize());
        engine->getTestResults()->getFFTData(v.data());
        return v;
    }

    // A worker request run to its end, its log lines kept.
    AudioWorkerReply runWorker(const AudioWorkerRequest& request)
    {
        return AudioWorkerProcess::run(
            request, [this](const juce::String& l) { logger.logMessage(l); }, {});
    }

    struct KeptLog : CollectingLogger
    {
        using CollectingLogger::logMessage;
    } logger;
    MessageRecorder recorder;
    QuarvelAudioEngine* engine = nullptr;
    std::string card;
};
} // namespace

// The lists name the card under JACK, the default sound system here, with its two outputs and
// two microphone channels.
TEST_F(AudioRouteAudioTest, ListsNameTheCard)
{
    const auto reply = runWorker(AudioDeviceProbe::listRequest());
    ASSERT_EQ(reply.resultCode, 0) << joined(logger.lines());
    CAudioDeviceList devices;
    ASSERT_TRUE(CAudioDeviceList::FromLines(reply.texts, devices));
    const auto* host = devices.FindHostApi("");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name, "JACK Audio Connection Kit");
    const auto* out = CAudioDeviceList::FindDevice(host->outputs, card, {});
    const auto* in = CAudioDeviceList::FindDevice(host->inputs, card, {});
    ASSERT_NE(out, nullptr);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(out->channels, 2);
    EXPECT_EQ(in->channels, 2);
    EXPECT_EQ(host->defaultOutput, card);
    EXPECT_EQ(host->defaultInput, card);
}

// The bell on the second microphone channel shows only when that channel is measured, whether
// the devices are the defaults or named; swapping the speakers' channels plays the left
// measurement through the right speaker's plain room instead of the left one's bell at 63 Hz.
TEST_F(AudioRouteAudioTest, MeasurementReadsTheChosenChannel)
{
    ASSERT_TRUE(rig("bell", "left 20 63 1"));
    const juce::Array<float>& freqs = engine->getMeasuredFreqs();
    struct Case
    {
        const char* what;
        SAudioRoute route;
        bool bellAt160;
        bool bellAt63;
    };
    const std::string jack = "JACK Audio Connection Kit";
    const Case cases[] = {
        { "defaults", SAudioRoute(), false, true },
        { "second microphone channel", route("", "", "", 1, 2, 2), true, true },
        { "named devices, second channel", route(jack, card, card, 1, 2, 2), true, true },
        { "named devices, first channel", route(jack, card, card, 1, 2, 1), false, true },
        { "speakers swapped", route("", card, "", 2, 1, 1), false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto spectrum = measureLeft(c.route);
        ASSERT_FALSE(spectrum.empty()) << joined(logger.lines());
        // The bell against the band above it, which it does not reach: whatever the 63 Hz room
        // does to the 40-280 Hz mean cancels out. Measured: 0.59-0.62 (dB / 20) through the
        // second channel's bell, 0.12-0.15 without it (the 63 Hz room's skirt), 0.0-0.04 with
        // no room at all.
        const double at160 = bandMean(spectrum, freqs, 145.0f, 175.0f) - bandMean(spectrum, freqs, 320.0f, 420.0f);
        const double at63 = bandMean(spectrum, freqs, 58.0f, 70.0f);
        RecordProperty(std::string(c.what) + " at160", std::to_string(at160));
        if (c.bellAt160)
            EXPECT_GT(at160, 0.38) << "the second channel's bell is missing";
        else
            EXPECT_LT(at160, 0.27) << "the bell of the other channel was measured";
        if (c.bellAt63)
            EXPECT_GT(at63, 0.3) << "the left speaker's room is missing";
        else
            EXPECT_LT(at63, 0.2) << "the left measurement played into the left speaker";
    }
}

// The set-up's test: one second of noise on the left speaker, heard at the level of the white
// noise (about -4.8 dBFS) on either channel, and as nothing with the microphone off.
TEST_F(AudioRouteAudioTest, LevelCheckHearsTheChosenInput)
{
    for (int mic : { 1, 2 })
    {
        SCOPED_TRACE(mic);
        const auto reply = runWorker(AudioDeviceProbe::levelRequest(route("", "", "", 1, 2, mic)));
        ASSERT_EQ(reply.resultCode, 0) << joined(logger.lines());
        ASSERT_EQ(reply.values.count("inputDb"), 1u);
        EXPECT_GT(reply.values.at("inputDb"), -8.0);
        EXPECT_LT(reply.values.at("inputDb"), 0.0);
    }
    ASSERT_TRUE(rig("mic", "off"));
    const auto silent = runWorker(AudioDeviceProbe::levelRequest(route("", card, card, 1, 2, 2)));
    ASSERT_EQ(silent.resultCode, 0) << joined(logger.lines());
    EXPECT_LT(silent.values.at("inputDb"), -100.0);
}

// A device that is not there fails the run as "no device"; the log says which one, and the
// last good result stays.
TEST_F(AudioRouteAudioTest, MissingDeviceFailsTheRunAndIsNamed)
{
    ASSERT_FALSE(measureLeft(SAudioRoute()).empty());
    const auto good = measureLeft(route("", "", "USB Measurement Mic", 1, 2, 1));
    EXPECT_TRUE(good.empty());
    EXPECT_FALSE(engine->hasValidTestResults());
    EXPECT_TRUE(logger.contains("The input device \"USB Measurement Mic\" was not found.")) << joined(logger.lines());

    // The noise of the level step goes the same way.
    recorder.finishes = 0;
    engine->setAudioRoute(route("", "Gone Speakers", "", 1, 2, 1));
    engine->startLevelTests();
    ASSERT_TRUE(pumpUntil([&] { return recorder.finishes > 0; }, kRunTimeoutMs));
    EXPECT_TRUE(logger.contains("The output device \"Gone Speakers\" was not found.")) << joined(logger.lines());

    // Too few channels on a device that is there.
    measureLeft(route("", card, "", 1, 3, 1));
    EXPECT_TRUE(logger.contains("The output device \"" + juce::String(card)
                                + "\" has 2 channels; it cannot play on channels 1 and 3."))
        << joined(logger.lines());
}
