// The noise step's test noise on the loopback sound card, as the card's own capture records it:
// while the switch is on the noise plays on across its back-to-back runs without a gap, and
// switching off still stops it after the run in progress.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include "EngineTestSupport.h"
#include "app/QuarvelStateMachine.h"
#include "audio/QuarvelAudioEngine.h"
#include "screens/StepFive.h"
#include "SkipOrFail.h"

using quarveltest::CollectingLogger;
using quarveltest::joined;
using quarveltest::pumpUntil;

namespace
{
constexpr int kRecordSeconds = 10;
// Below anything the noise plays, above a silent port's exact zeros.
constexpr float kSilence = 1.0e-6f;

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// A JACK client that records the loop card's microphone: from the first sound it hears, the
// next kRecordSeconds.
class CaptureRecorder
{
public:
    bool open()
    {
        client = jack_client_open("quarvel-gap-recorder", JackNoStartServer, nullptr);
        if (client == nullptr)
            return false;
        port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        rate = jack_get_sample_rate(client);
        period = jack_get_buffer_size(client);
        samples.assign(static_cast<size_t>(rate) * kRecordSeconds, 0.0f);
        if (port == nullptr || jack_set_process_callback(client, &CaptureRecorder::process, this) != 0
            || jack_activate(client) != 0)
            return false;
        return jack_connect(client, "loopcard:capture_1", jack_port_name(port)) == 0;
    }

    ~CaptureRecorder()
    {
        if (client != nullptr)
            jack_client_close(client);
    }

    bool full() const { return recorded.load() >= samples.size(); }
    // How long the capture has been silent, recording or not.
    double silentForMs() const { return toMs(silentFrames.load()); }

    // The longest stretch of silence in the recording, in samples.
    size_t longestSilence() const
    {
        size_t longest = 0, run = 0;
        for (float s : samples)
        {
            run = std::fabs(s) < kSilence ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }

    double toMs(size_t frames) const { return 1000.0 * static_cast<double>(frames) / rate; }
    double periodMs() const { return toMs(period); }

private:
    static int process(jack_nframes_t frames, void* arg)
    {
        auto* self = static_cast<CaptureRecorder*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->port, frames));
        size_t at = self->recorded.load();
        size_t silent = self->silentFrames.load();
        for (jack_nframes_t i = 0; i < frames; ++i)
            silent = std::fabs(in[i]) < kSilence ? silent + 1 : 0;
        self->silentFrames.store(silent);
        for (jack_nframes_t i = 0; i < frames && at < self->samples.size(); ++i)
        {
            if (at == 0 && std::fabs(in[i]) < kSilence)
                continue; // not started yet
            self->samples[at++] = in[i];
        }
        self->recorded.store(at);
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    jack_nframes_t rate = 44100;
    jack_nframes_t period = 0;
    std::vector<float> samples;
    std::atomic<size_t> recorded { 0 };
    std::atomic<size_t> silentFrames { 0 };
};
} // namespace

TEST(NoiseWithoutGapsAudioTest, NoisePlaysWithoutGapsWhileSwitchedOnAndStopsWhenSwitchedOff)
{
    if (env("QUARVEL_RIG_DIR").empty())
        QUARVEL_SKIP_OR_FAIL("needs the loopback rig (scripts/run-tests.sh starts it)");
    const std::string reset = "'" + std::string(QUARVEL_SOURCE_DIR) + "/scripts/rig.sh' reset '" + env("QUARVEL_RIG_DIR") + "'";
    ASSERT_EQ(std::system(reset.c_str()), 0);

    CollectingLogger logger;
    CaptureRecorder recorder;
    ASSERT_TRUE(recorder.open()) << "cannot record the loop card's capture";

    auto* engine = QuarvelAudioEngine::getInstance();
    {
        QuarvelStateMachine machine;
        machine.setQuitFunction([] {});
        while (machine.getState() < 5)
            machine.handleStateAction(Next);
        auto* five = machine.getStepFive();

        // The switch on, then the capture of the runs that follow one another; the worker
        // processes that play them are noted as it goes.
        std::set<int> workers;
        five->getNoiseButton()->triggerClick();
        const bool recorded = pumpUntil([&] {
            for (int pid : quarveltest::audioWorkerChildren())
                workers.insert(pid);
            return recorder.full();
        }, kRecordSeconds * 1000 + 10000);

        // Off: the run in progress (2.5 s) ends, and with it the sound and its worker.
        five->getNoiseButton()->triggerClick();
        EXPECT_TRUE(pumpUntil([five] { return five->getNextButton()->isEnabled(); }, 10000));
        EXPECT_TRUE(pumpUntil([] { return quarveltest::audioWorkerChildren().empty(); }, 3000))
            << "the noise's worker outlives the switch";
        EXPECT_TRUE(pumpUntil([&] { return recorder.silentForMs() > 200.0; }, 3000))
            << "the noise plays on after it was switched off";
        engine->removeActionListener(&machine);
        engine->removeLevelListener(&machine);

        ASSERT_TRUE(recorded) << "no 10 s of noise recorded\n" << joined(logger.lines());
        const size_t longest = recorder.longestSilence();
        std::printf("longest silence in %d s of noise: %.1f ms (%zu frames; one period %.1f ms); %zu worker process(es)\n",
                    kRecordSeconds, recorder.toMs(longest), longest, recorder.periodMs(), workers.size());
        EXPECT_EQ(workers.size(), 1u) << "the runs did not share one worker";
        EXPECT_LE(recorder.toMs(longest), recorder.periodMs())
            << "the noise stopped for " << recorder.toMs(longest) << " ms\n" << joined(logger.lines());
    }
    QuarvelAudioEngine::quit();
}
