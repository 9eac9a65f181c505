// Drives the loopback rig through the real PortAudio, the way the program opens its stream: the
// default devices must be the loop client's, the full-duplex stream must open, and what is played
// must come back on the microphone — per speaker, through the room set on it, or not at all when
// the microphone is off.

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SkipOrFail.h"

namespace {

constexpr double kRate = 44100.0;
constexpr unsigned long kBlock = 16384;
constexpr int kOutChannels = 2;
constexpr int kInChannels = 1;      // what the stream opens: the card's first microphone channel
constexpr int kCardInChannels = 2;  // the card's: the second one carries the loop through a filter
constexpr long kPeriod = 1024;   // scripts/rig.sh runs jackd with -p 1024

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Plays `left`/`right` (zeros past their ends) and records the microphone until `captureFrames`
// frames are in, through one full-duplex stream on the default devices.
struct Loop {
    std::vector<float> left, right, input;   // input is reserved up front: no allocation in the callback
    size_t wanted = 0;
    size_t played = 0;
    std::atomic<bool> done{false};

    static int callback(const void* in, void* out, unsigned long frames,
                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* user) {
        auto& self = *static_cast<Loop*>(user);
        auto* o = static_cast<float*>(out);
        for (unsigned long i = 0; i < frames; ++i, ++self.played) {
            o[2 * i] = self.played < self.left.size() ? self.left[self.played] : 0.0f;
            o[2 * i + 1] = self.played < self.right.size() ? self.right[self.played] : 0.0f;
        }
        const auto* x = static_cast<const float*>(in);
        const size_t n = std::min<size_t>(frames, self.wanted - self.input.size());
        if (x) self.input.insert(self.input.end(), x, x + n);
        else self.input.insert(self.input.end(), n, 0.0f);
        if (self.input.size() < self.wanted) return paContinue;
        self.done = true;
        return paComplete;
    }
};

std::vector<float> noise(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

std::vector<float> sine(size_t n, double freq, float amp) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = amp * float(std::sin(2.0 * M_PI * freq * double(i) / kRate));
    return v;
}

// Lag (up to maxLag) at which played[at, at+len) best matches the input.
long findLag(const std::vector<float>& input, const std::vector<float>& played, size_t at, size_t len,
             size_t maxLag) {
    long best = -1;
    double bestScore = 0.0;
    for (size_t lag = 0; lag <= maxLag && at + lag + len <= input.size(); ++lag) {
        double dot = 0.0, energy = 0.0;
        for (size_t i = 0; i < len; ++i) {
            dot += double(input[at + lag + i]) * played[at + i];
            energy += double(input[at + lag + i]) * input[at + lag + i];
        }
        const double score = energy > 0.0 ? dot / std::sqrt(energy) : 0.0;
        if (score > bestScore) { bestScore = score; best = long(lag); }
    }
    return best;
}

double rms(const std::vector<float>& v, size_t from, size_t to) {
    double s = 0.0;
    for (size_t i = from; i < to; ++i) s += double(v[i]) * v[i];
    return std::sqrt(s / double(to - from));
}

// Runs scripts/rig.sh <command> <statedir> <args...>; it returns once the loop client applied it.
void rigCommand(const std::string& command, const std::string& args) {
    const std::string cmd = std::string("'") + QUARVEL_RIG_SCRIPT + "' " + command + " '" +
                            env("QUARVEL_RIG_DIR") + "' " + args;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class PortAudioLoop : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("QUARVEL_RIG_DIR").empty())
            QUARVEL_SKIP_OR_FAIL("needs the loopback rig (scripts/run-tests.sh starts it)");
        ASSERT_FALSE(env("JACK_DEFAULT_SERVER").empty())
            << "QUARVEL_RIG_DIR is set but the rig's env.sh was not sourced";
        client = env("QUARVEL_RIG_CLIENT").empty() ? "loopcard" : env("QUARVEL_RIG_CLIENT");
        ASSERT_EQ(Pa_Initialize(), paNoError);
        initialised = true;
    }

    void TearDown() override {
        if (initialised) Pa_Terminate();
        // The rig is shared: a test that changed it leaves it plain again, also when it failed.
        if (changedRig) rigCommand("reset", "");
    }

    // Runs one stream; returns the captured microphone signal, `captureFrames` long.
    std::vector<float> run(Loop& loop, size_t captureFrames, const std::function<void()>& whileRunning = {}) {
        loop.wanted = captureFrames;
        loop.input.reserve(captureFrames);
        if (Pa_GetDefaultInputDevice() == paNoDevice || Pa_GetDefaultOutputDevice() == paNoDevice) {
            ADD_FAILURE() << "no default audio device: is the rig's JACK server running?";
            return {};
        }
        PaStreamParameters in{}, out{};
        in.device = Pa_GetDefaultInputDevice();
        in.channelCount = kInChannels;
        in.sampleFormat = paFloat32;
        in.suggestedLatency = Pa_GetDeviceInfo(in.device)->defaultLowInputLatency;
        out.device = Pa_GetDefaultOutputDevice();
        out.channelCount = kOutChannels;
        out.sampleFormat = paFloat32;
        out.suggestedLatency = Pa_GetDeviceInfo(out.device)->defaultLowOutputLatency;

        PaStream* stream = nullptr;
        PaError err = Pa_OpenStream(&stream, &in, &out, kRate, kBlock, paClipOff, &Loop::callback, &loop);
        EXPECT_EQ(err, paNoError) << Pa_GetErrorText(err);
        if (err != paNoError) return {};
        err = Pa_StartStream(stream);
        EXPECT_EQ(err, paNoError) << Pa_GetErrorText(err);
        if (err == paNoError) {
            if (whileRunning) whileRunning();
            const auto deadline = std::chrono::steady_clock::now() +
                std::chrono::duration<double>(double(captureFrames) / kRate + 5.0);
            while (!loop.done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_TRUE(loop.done) << "the stream stopped delivering blocks";
            Pa_AbortStream(stream);   // all data is in: no need to play the rest out
        }
        Pa_CloseStream(stream);
        return loop.input;
    }

    std::string client;
    bool initialised = false;
    bool changedRig = false;
};

TEST_F(PortAudioLoop, DefaultDevicesAreTheLoopClient) {
    const PaDeviceIndex inDev = Pa_GetDefaultInputDevice();
    const PaDeviceIndex outDev = Pa_GetDefaultOutputDevice();
    ASSERT_NE(inDev, paNoDevice);
    ASSERT_NE(outDev, paNoDevice);
    for (PaDeviceIndex d : {inDev, outDev}) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(d);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(std::string(info->name), client);
        EXPECT_EQ(Pa_GetHostApiInfo(info->hostApi)->type, paJACK);
        EXPECT_EQ(info->defaultSampleRate, kRate);
    }
    EXPECT_EQ(Pa_GetDeviceInfo(inDev)->maxInputChannels, kCardInChannels);
    EXPECT_EQ(Pa_GetDeviceInfo(outDev)->maxOutputChannels, kOutChannels);
}

// Noise on the left speaker, then on the right: each must come back sample for sample, one
// PortAudio buffer plus one JACK period late, and PortAudio's ports must be wired to the card's.
TEST_F(PortAudioLoop, EachSpeakerComesBackOnTheMicrophone) {
    const size_t len = kBlock;
    Loop loop;
    loop.left = noise(len, 1);
    loop.right = std::vector<float>(len, 0.0f);
    const auto r = noise(len, 2);
    loop.right.insert(loop.right.end(), r.begin(), r.end());   // right plays after left has ended

    std::vector<std::vector<std::string>> peers;   // of playback_1, playback_2, capture_1
    const size_t captured = 2 * len + 2 * kBlock;   // room for the loop latency
    const auto input = run(loop, captured, [&] {
        jack_client_t* probe = jack_client_open("quarvel-probe", JackNoStartServer, nullptr);
        ASSERT_NE(probe, nullptr);
        for (const char* port : {"playback_1", "playback_2", "capture_1"}) {
            const std::string full = client + ":" + port;
            const char** conns = jack_port_get_all_connections(probe, jack_port_by_name(probe, full.c_str()));
            peers.emplace_back();
            for (size_t i = 0; conns && conns[i]; ++i) peers.back().push_back(conns[i]);
            jack_free(conns);
        }
        jack_client_close(probe);
    });
    ASSERT_EQ(input.size(), captured);

    // Each card port is wired to exactly one port of the stream's client, a different one each.
    ASSERT_EQ(peers.size(), 3u);
    for (const auto& p : peers) ASSERT_EQ(p.size(), 1u) << "card port not wired one-to-one";
    const auto clientOf = [](const std::string& port) { return port.substr(0, port.find(':')); };
    EXPECT_NE(clientOf(peers[0][0]), client);
    EXPECT_EQ(clientOf(peers[0][0]), clientOf(peers[1][0]));
    EXPECT_EQ(clientOf(peers[0][0]), clientOf(peers[2][0]));
    EXPECT_NE(peers[0][0], peers[1][0]);

    const long expectedLag = long(kBlock) + kPeriod;
    const long lagLeft = findLag(input, loop.left, 4096, 2048, 2 * kBlock);
    const long lagRight = findLag(input, loop.right, len + 4096, 2048, 2 * kBlock);
    RecordProperty("lag_left", std::to_string(lagLeft));
    RecordProperty("lag_right", std::to_string(lagRight));
    EXPECT_EQ(lagLeft, expectedLag);
    EXPECT_EQ(lagRight, expectedLag);
    ASSERT_GE(lagLeft, 0);

    // Bit for bit: with no room the card adds a silent channel to the played one; before and after
    // the signal the microphone hears nothing.
    const size_t lag = size_t(lagLeft);
    EXPECT_EQ(rms(input, 0, lag), 0.0) << "the microphone heard something before anything was played";
    size_t mismatches = 0;
    for (size_t i = 0; i + lag < input.size(); ++i) {
        const float played = (i < loop.left.size() ? loop.left[i] : 0.0f) +
                             (i < loop.right.size() ? loop.right[i] : 0.0f);
        if (input[i + lag] != played) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u) << "samples changed on the way through the loop";
}

// A room on one speaker shapes only that speaker's sound; a silenced microphone hears nothing.
TEST_F(PortAudioLoop, RoomsAndMicrophoneFollowTheScript) {
    constexpr double kSilent = -1000.0;
    struct Case {
        const char* what;
        const char* command;   // scripts/rig.sh <command> <statedir> <args>
        const char* args;
        bool toneOnLeft;
        double expectedDb;     // a 63 Hz tone at the microphone, relative to what was played
    };
    const Case cases[] = {
        {"boost on the played speaker", "bell", "left 10 63 1", true, 10.0},
        {"boost on the other speaker", "bell", "right 10 63 1", true, 0.0},
        {"cut on the right speaker", "bell", "right -12 63 1", false, -12.0},
        {"microphone off", "mic", "off", true, kSilent},
    };
    // Three blocks: the last one lies wholly past the loop latency and the filter's settling.
    const size_t len = 3 * kBlock;
    const auto tone = sine(len, 63.0, 0.1f);
    const double played = rms(tone, len - kBlock, len);
    changedRig = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rigCommand("reset", "");
        rigCommand(c.command, c.args);
        Loop loop;
        (c.toneOnLeft ? loop.left : loop.right) = tone;
        const auto input = run(loop, len);
        ASSERT_EQ(input.size(), len);
        const double level = rms(input, len - kBlock, len);
        if (c.expectedDb == kSilent) {
            EXPECT_EQ(level, 0.0);
        } else {
            ASSERT_GT(level, 0.0);
            const double db = 20.0 * std::log10(level / played);
            RecordProperty(std::string("dB ") + c.what, std::to_string(db));
            EXPECT_NEAR(db, c.expectedDb, 0.5);
        }
    }
}

}  // namespace
