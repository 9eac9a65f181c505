// The measurement driver against the stand-in for PortAudio: exact buffers, exact passes.
#include "FakePortAudio.h"
#include "MeasureAudio.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>
#include <pa_win_wmme.h>
#endif

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
const int kSize = 16384;
const float kUntouched = 42.0f;
const int kUntouchedResult = -7;

struct Params
{
    ENoiseType type = eWhiteNoise;
    ENoiseChannel channel = eLeftChannel;
    CMeasureAudio::SamplingRate rate = CMeasureAudio::Rate44100;
    int durationMs = 5000;
    CMeasureAudio::FFTSize size = CMeasureAudio::Size16384;
    bool playOnly = false;
    int blocks = 1;
};

struct RunResult
{
    int code = -1;
    std::string printed;
    std::vector<float> spectrum;
    int result1 = kUntouchedResult;
    int result2 = kUntouchedResult;
    int result3 = kUntouchedResult;
    float result4 = static_cast<float>(kUntouchedResult);

    bool CallerUntouched() const
    {
        return std::all_of(spectrum.begin(), spectrum.end(), [](float v) { return v == kUntouched; }) &&
               result1 == kUntouchedResult && result2 == kUntouchedResult && result3 == kUntouchedResult &&
               result4 == static_cast<float>(kUntouchedResult);
    }
};

RunResult Measure(CMeasureAudio& driver, const Params& p)
{
    RunResult run;
    run.spectrum.assign(static_cast<size_t>(p.size), kUntouched);
    testing::internal::CaptureStdout();
    run.code = driver.MeasureNoise(p.type, p.channel, p.rate, p.durationMs, p.size, run.spectrum.data(), false,
                                   run.result1, run.result2, run.result3, run.result4, p.playOnly, p.blocks);
    run.printed = testing::internal::GetCapturedStdout();
    return run;
}

RunResult Measure(const Params& p)
{
    CMeasureAudio driver;
    return Measure(driver, p);
}

std::string Line(int pass, bool ready)
{
    return "\nFull buffer ready on input, CapturePass " + std::to_string(pass) + ", DataForFFT: " +
           (ready ? "true" : "false");
}

std::string Saving(int kept, int blocks)
{
    return "\nSaving data for FFT: " + std::to_string(kept) + " of " + std::to_string(blocks);
}

// The fake's microphone samples during callback `buffer`.
std::vector<float> InputOfBuffer(int buffer, int size)
{
    std::vector<float> block(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        block[static_cast<size_t>(i)] = fakepa::DefaultInput(static_cast<long>(buffer) * size + i);
    return block;
}

std::vector<CFFTPoint> Transform(const std::vector<float>& block, int rate)
{
    const int size = static_cast<int>(block.size());
    CFourier fourier;
    CRTAData frame;
    EXPECT_TRUE(fourier.Initialize(size, rate));
    EXPECT_TRUE(frame.Initialize(size));
    EXPECT_TRUE(fourier.DoTransform(block.data(), frame));
    std::vector<CFFTPoint> lines;
    for (int i = 0; i < size / 2; ++i)
        lines.push_back(*frame.GetPoint(i));
    return lines;
}

// Transform of the default microphone during one full-size buffer, computed once.
const std::vector<CFFTPoint>& ExpectedRaw(int buffer)
{
    static std::map<int, std::vector<CFFTPoint>> cache;
    auto found = cache.find(buffer);
    if (found == cache.end())
        found = cache.emplace(buffer, Transform(InputOfBuffer(buffer, kSize), 44100)).first;
    return found->second;
}

// The raw frame holds exactly `factor` times the expected lines.
int RawMismatches(CRTAData& raw, const std::vector<CFFTPoint>& expected, float factor = 1.0f)
{
    int mismatches = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const CFFTPoint* line = raw.GetPoint(static_cast<int>(i));
        if (line == nullptr || line->Amplitude() != factor * expected[i].Amplitude() ||
            line->Phase() != expected[i].Phase() || line->Frequency() != expected[i].Frequency())
            ++mismatches;
    }
    return mismatches;
}

class DriverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fakepa::Reset();
        CMeasureAudio::ForgetLostLibrary();
    }
    void TearDown() override
    {
        fakepa::Reset();
        CMeasureAudio::ForgetLostLibrary();
    }
};
} // namespace

TEST_F(DriverTest, LevelCheckPlaysSevenBuffersAndTellsNothing)
{
    Params p;
    p.channel = eBothChannels;
    p.durationMs = 2500;
    p.playOnly = true;
    const RunResult run = Measure(p);

    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.printed, "");
    EXPECT_TRUE(run.CallerUntouched());

    const fakepa::Record& r = fakepa::Recorded();
    EXPECT_EQ(r.callbacks, 7);
    EXPECT_EQ(r.answers, (std::vector<int>{paContinue, paContinue, paContinue, paContinue, paContinue, paContinue, paComplete}));
    for (const std::vector<float>& buffer : r.outputs)
    {
        ASSERT_EQ(buffer.size(), 2u * kSize) << "every callback gets exactly one buffer";
        int silentLeft = 0;
        int silentRight = 0;
        for (size_t i = 0; i < buffer.size(); i += 2)
        {
            ASSERT_NE(buffer[i], fakepa::kUnwritten);
            ASSERT_NE(buffer[i + 1], fakepa::kUnwritten);
            silentLeft += buffer[i] == 0.0f ? 1 : 0;
            silentRight += buffer[i + 1] == 0.0f ? 1 : 0;
        }
        EXPECT_LT(silentLeft, 10) << "noise on both outputs, the last buffer included";
        EXPECT_LT(silentRight, 10);
    }

    EXPECT_EQ(r.sampleRate, 44100.0);
    EXPECT_EQ(r.framesPerBuffer, static_cast<unsigned long>(kSize));
    EXPECT_EQ(r.flags, paClipOff);
    ASSERT_TRUE(r.openedWithInput && r.openedWithOutput);
    EXPECT_EQ(r.input.device, 0);
    EXPECT_EQ(r.input.channelCount, 1);
    EXPECT_EQ(r.input.sampleFormat, paFloat32);
    EXPECT_EQ(r.input.suggestedLatency, fakepa::kInputLatency);
    EXPECT_EQ(r.input.hostApiSpecificStreamInfo, nullptr);
    EXPECT_EQ(r.output.device, 1);
    EXPECT_EQ(r.output.channelCount, 2);
    EXPECT_EQ(r.output.sampleFormat, paFloat32);
    EXPECT_EQ(r.output.suggestedLatency, fakepa::kOutputLatency);
    EXPECT_EQ(r.output.hostApiSpecificStreamInfo, nullptr);
    EXPECT_EQ(r.sleepMilliseconds, 100);

    const std::vector<std::string> expectedCalls = {
        "Pa_Terminate",     "Pa_Initialize",    "Pa_GetDefaultInputDevice", "Pa_GetDefaultOutputDevice",
        "Pa_GetDeviceInfo", "Pa_GetDeviceInfo", "Pa_OpenStream",            "Pa_StartStream",
        "Pa_CloseStream",   "Pa_Terminate"};
    EXPECT_EQ(r.calls, expectedCalls) << "the last Pa_Terminate is the driver's destructor";
}

TEST_F(DriverTest, SpeakerMeasurementKeepsThePassThreeBlock)
{
    CMeasureAudio driver;
    Params p;
    const RunResult run = Measure(driver, p);

    ASSERT_EQ(run.code, 0);
    std::string expected;
    for (int pass = 0; pass <= 4; ++pass)
    {
        expected += Line(pass, false);
        if (pass == 3)
            expected += Saving(0, 1);
    }
    for (int i = 0; i < 8; ++i)
        expected += Line(5, true);
    EXPECT_EQ(run.printed, expected);

    const fakepa::Record& r = fakepa::Recorded();
    EXPECT_EQ(r.callbacks, 14);
    EXPECT_EQ(r.answers.back(), paComplete);
    for (const std::vector<float>& buffer : r.outputs)
        for (size_t i = 1; i < buffer.size(); i += 2)
            ASSERT_EQ(buffer[i], 0.0f) << "channel 1 plays on the left only";

    // Pass 3 is the fourth buffer: input samples 49152 to 65535.
    EXPECT_EQ(RawMismatches(driver.RawFrame(), ExpectedRaw(3)), 0);
    std::vector<float> processed(kSize);
    ASSERT_TRUE(driver.GetFFT(driver.ProcessedFrame(), processed.data()));
    EXPECT_EQ(run.spectrum, processed);

    // One block is that block's transform through the chain, bit for bit: no averaging step.
    CRTAData frame;
    ASSERT_TRUE(frame.Initialize(kSize));
    for (size_t i = 0; i < ExpectedRaw(3).size(); ++i)
        *frame.GetPoint(static_cast<int>(i)) = ExpectedRaw(3)[i];
    CMeasureAudio chain;
    CRTAData smoothed;
    chain.SmoothData(CMeasureAudio::SmoothThirdOctave, frame, smoothed);
    chain.ConvertToLog(smoothed);
    chain.NormalizeFFT(40.0f, 280.0f, smoothed);
    chain.ScaleFFT(-20.0f, -1.0f, 20.0f, 1.0f, smoothed);
    std::vector<float> byHand(kSize);
    ASSERT_TRUE(chain.GetFFT(smoothed, byHand.data()));
    EXPECT_EQ(run.spectrum, byHand);
    EXPECT_EQ(run.result1, 0);
    EXPECT_EQ(run.result2, 0);
    EXPECT_EQ(run.result3, 0);
    EXPECT_EQ(run.result4, 0.0f);
    EXPECT_TRUE(driver.Measured());
}

TEST_F(DriverTest, ChannelPicksWhatIsAnalysed)
{
    // The input is mono and lands in both halves of a captured frame.
    struct Case
    {
        ENoiseChannel channel;
        float factor;
    };
    for (const Case& c : {Case{eRightChannel, 1.0f}, Case{eBothChannels, 2.0f}})
    {
        fakepa::Reset();
        CMeasureAudio driver;
        Params p;
        p.channel = c.channel;
        ASSERT_EQ(Measure(driver, p).code, 0);
        EXPECT_EQ(RawMismatches(driver.RawFrame(), ExpectedRaw(3), c.factor), 0) << "channel " << c.channel;
    }
}

TEST_F(DriverTest, SilentAnalysisIsAFailedMeasurement)
{
    struct Case
    {
        const char* what;
        ENoiseChannel channel;
        bool silentMicrophone;
    };
    const Case cases[] = {{"a channel outside 1 to 3 analyses zeros", static_cast<ENoiseChannel>(4), false},
                          {"a dead microphone", eLeftChannel, true}};
    for (const Case& c : cases)
    {
        fakepa::Config config;
        if (c.silentMicrophone)
            config.input = [](long) { return 0.0f; };
        fakepa::Reset(config);
        CMeasureAudio driver;
        Params p;
        p.channel = c.channel;
        const RunResult run = Measure(driver, p);
        EXPECT_EQ(run.code, CMeasureAudio::kNoValidSpectrum) << c.what;
        EXPECT_TRUE(run.CallerUntouched()) << c.what;
        EXPECT_NE(run.printed.find(Line(5, true)), std::string::npos) << c.what;
    }
}

// Several blocks are averaged in power: per line the root mean square of the blocks' magnitudes,
// each block transformed exactly as a block on its own.
TEST_F(DriverTest, KeptBlocksAreAveragedInPower)
{
    struct Case
    {
        const char* what;
        int blocks;
        std::string printed;
        int firstBuffer;
        int lastBuffer;
    };
    std::string two;
    for (int pass = 0; pass <= 5; ++pass)
    {
        two += Line(pass, false);
        if (pass == 3 || pass == 4)
            two += Saving(pass - 3, 2);
    }
    for (int i = 0; i < 7; ++i)
        two += Line(6, true);
    // 5000 ms are 13 full buffers and a short one; capacity 14.
    std::string every;
    for (int pass = 0; pass <= 12; ++pass)
    {
        every += Line(pass, false);
        if (pass >= 3)
            every += Saving(pass - 3, 14);
    }
    const Case cases[] = {{"two blocks", 2, two, 3, 4},
                          {"every block until the stream ends", CMeasureAudio::kEveryBlock, every, 3, 12}};
    for (const Case& c : cases)
    {
        fakepa::Reset();
        CMeasureAudio driver;
        Params p;
        p.blocks = c.blocks;
        const RunResult run = Measure(driver, p);

        ASSERT_EQ(run.code, 0) << c.what;
        EXPECT_EQ(run.printed, c.printed) << c.what;
        EXPECT_EQ(driver.KeptBlocks(), c.lastBuffer - c.firstBuffer + 1) << c.what;

        std::vector<double> power(kSize / 2, 0.0);
        for (int buffer = c.firstBuffer; buffer <= c.lastBuffer; ++buffer)
            for (size_t i = 0; i < power.size(); ++i)
            {
                const double a = ExpectedRaw(buffer)[i].Amplitude();
                power[i] += a * a;
            }
        int mismatches = 0;
        for (size_t i = 0; i < power.size(); ++i)
        {
            const float rms = static_cast<float>(std::sqrt(power[i] / driver.KeptBlocks()));
            const CFFTPoint* line = driver.RawFrame().GetPoint(static_cast<int>(i));
            if (line->Amplitude() != rms || line->Frequency() != ExpectedRaw(c.firstBuffer)[i].Frequency())
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << c.what;

        std::vector<float> processed(kSize);
        ASSERT_TRUE(driver.GetFFT(driver.ProcessedFrame(), processed.data()));
        EXPECT_EQ(run.spectrum, processed) << c.what;
    }
}

// Keeping every block, a run that ends before its first block measured nothing.
TEST_F(DriverTest, EveryBlockRunWithoutAFullBlockFails)
{
    struct Case
    {
        const char* what;
        unsigned long framesPerCallback;
        int durationMs;
    };
    const Case cases[] = {{"short buffers only", kSize - 1, 5000},
                          {"the noise ends during the settling passes", 0, 1000}};
    for (const Case& c : cases)
    {
        fakepa::Config config;
        config.framesPerCallback = c.framesPerCallback;
        fakepa::Reset(config);
        CMeasureAudio driver;
        Params p;
        p.blocks = CMeasureAudio::kEveryBlock;
        p.durationMs = c.durationMs;
        const RunResult run = Measure(driver, p);
        EXPECT_EQ(run.code, CMeasureAudio::kNoValidSpectrum) << c.what;
        EXPECT_TRUE(run.CallerUntouched()) << c.what;
        EXPECT_EQ(driver.KeptBlocks(), 0) << c.what;
    }
}

TEST_F(DriverTest, SizeAboveTheRateSkipsOnlyPassZero)
{
    const int size = 2048;
    const int rate = 1000;
    CMeasureAudio driver;
    Params p;
    p.rate = static_cast<CMeasureAudio::SamplingRate>(rate);
    p.size = static_cast<CMeasureAudio::FFTSize>(size);
    p.durationMs = 10000;   // 10000 samples: four full buffers and a short one
    const RunResult run = Measure(driver, p);

    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.printed, Line(0, false) + Line(1, false) + Saving(0, 1) + Line(2, false) + Line(3, true));
    EXPECT_EQ(fakepa::Recorded().callbacks, 5);
    EXPECT_EQ(RawMismatches(driver.RawFrame(), Transform(InputOfBuffer(1, size), rate)), 0);
}

TEST_F(DriverTest, ShortBuffersNeverCountAPass)
{
    fakepa::Config config;
    config.framesPerCallback = kSize - 1;
    fakepa::Reset(config);
    const RunResult run = Measure(Params());

    // No block was kept: no usable signal, and nothing written.
    EXPECT_EQ(run.code, 6);
    EXPECT_EQ(run.printed, "");
    EXPECT_TRUE(run.CallerUntouched());
    EXPECT_EQ(fakepa::Recorded().callbacks, 14);   // 220500 samples in buffers of 16383
}

TEST_F(DriverTest, WithoutNoiseBudgetOneBufferPlaysAndTheStreamEnds)
{
    struct Case
    {
        const char* what;
        ENoiseType type;
        int durationMs;
        bool silent;
    };
    const Case cases[] = {{"no generator plays silence", eNoNoise, 5000, true},
                          {"an unknown type plays silence", static_cast<ENoiseType>(9), 5000, true},
                          {"a negative duration ends at once", eWhiteNoise, -5, false}};
    for (const Case& c : cases)
    {
        fakepa::Reset();
        Params p;
        p.type = c.type;
        p.durationMs = c.durationMs;
        const RunResult run = Measure(p);
        EXPECT_EQ(run.code, 6) << c.what << ": a measurement that kept no block";
        EXPECT_TRUE(run.CallerUntouched()) << c.what;
        const fakepa::Record& r = fakepa::Recorded();
        ASSERT_EQ(r.callbacks, 1) << c.what;
        EXPECT_EQ(r.answers[0], paComplete) << c.what;
        const std::vector<float>& buffer = r.outputs[0];
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0.0f) == static_cast<long>(buffer.size()), c.silent) << c.what;
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), fakepa::kUnwritten), 0) << c.what;
    }
}

// A noise run whose owner decides how long it plays: asked as it goes how much noise has
// played, it ends the stream cleanly once told no, however long its own budget, and plays noise
// to the last buffer. A measurement never asks.
TEST_F(DriverTest, PlayCheckEndsANoiseRunWhenItsOwnerIsDone)
{
    const double bufferSeconds = kSize / 44100.0;
    for (const bool playOnly : { true, false })
    {
        SCOPED_TRACE(playOnly ? "noise run" : "measurement");
        fakepa::Reset();
        std::vector<double> asked;
        CMeasureAudio driver;
        driver.SetPlayCheck([&asked](double played) {
            asked.push_back(played);
            return played < 1.0;
        });
        Params p;
        p.channel = eBothChannels;
        p.durationMs = playOnly ? 60000 : 5000;
        p.playOnly = playOnly;
        const RunResult run = Measure(driver, p);
        EXPECT_EQ(run.code, 0);
        const fakepa::Record& r = fakepa::Recorded();
        if (! playOnly)
        {
            EXPECT_TRUE(asked.empty());
            continue;
        }
        // Told no after the third buffer (1.11 s): one more buffer ends the stream.
        ASSERT_EQ(r.callbacks, 4);
        EXPECT_EQ(r.answers.back(), paComplete);
        for (int i = 0; i + 1 < r.callbacks; ++i)
            EXPECT_EQ(r.answers[static_cast<size_t>(i)], paContinue) << i;
        ASSERT_EQ(asked.size(), 4u);
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_NEAR(asked[i], static_cast<double>(i) * bufferSeconds, 1e-9) << i;
        for (const auto& buffer : r.outputs)
            EXPECT_LT(std::count(buffer.begin(), buffer.end(), 0.0f), 10) << "a silent buffer";
    }
}

TEST_F(DriverTest, FailuresReturnTheirCodeAndLeaveTheCallerAlone)
{
    using Calls = std::vector<std::string>;
    struct Case
    {
        const char* what;
        void (*configure)(fakepa::Config&);
        int blocks;
        int code;
        EDeviceProblem kind;   // the cause the driver records beside the code
        Calls lastCalls;       // how the run ends
    };
    using P = EDeviceProblem;
    const Case cases[] = {
        {"library does not start", [](fakepa::Config& c) { c.initializeResult = paInternalError; }, 1, 1, P::eMissing,
         {"Pa_Terminate", "Pa_Initialize"}},
        {"no default input", [](fakepa::Config& c) { c.defaultInput = paNoDevice; }, 1, 1, P::eMissing,
         {"Pa_GetDefaultInputDevice", "Pa_GetDefaultOutputDevice"}},
        {"no default output", [](fakepa::Config& c) { c.defaultOutput = paNoDevice; }, 1, 1, P::eMissing,
         {"Pa_GetDefaultInputDevice", "Pa_GetDefaultOutputDevice"}},
        {"no device information", [](fakepa::Config& c) { c.deviceInfoMissing = true; }, 1, 1, P::eMissing,
         {"Pa_GetDefaultOutputDevice", "Pa_GetDeviceInfo", "Pa_GetDeviceInfo"}},
        {"no block to keep", [](fakepa::Config&) {}, 0, 5, P::eNone, {"Pa_GetDeviceInfo", "Pa_GetDeviceInfo"}},
        {"stream does not open", [](fakepa::Config& c) { c.openResult = paInvalidDevice; }, 1, 1, P::eMissing,
         {"Pa_GetDeviceInfo", "Pa_OpenStream"}},
        {"device busy", [](fakepa::Config& c) { c.openResult = paDeviceUnavailable; }, 1, 1, P::eRefused,
         {"Pa_GetDeviceInfo", "Pa_OpenStream"}},
        {"rate refused", [](fakepa::Config& c) { c.openResult = paInvalidSampleRate; }, 1, 1, P::eRefused,
         {"Pa_GetDeviceInfo", "Pa_OpenStream"}},
        {"format refused", [](fakepa::Config& c) { c.openResult = paSampleFormatNotSupported; }, 1, 1, P::eRefused,
         {"Pa_GetDeviceInfo", "Pa_OpenStream"}},
        {"channel not there", [](fakepa::Config& c) { c.openResult = paInvalidChannelCount; }, 1, 1, P::eNoChannel,
         {"Pa_GetDeviceInfo", "Pa_OpenStream"}},
        // Once a stream is open, it is shut down before the buffers its callback writes go away.
        {"stream does not start", [](fakepa::Config& c) { c.startResult = paInternalError; }, 1, 1, P::eRefused,
         {"Pa_OpenStream", "Pa_StartStream", "Pa_Terminate"}},
        {"error while waiting", [](fakepa::Config& c) { c.activeErrorAtPoll = 6; }, 1, 3, P::eFailed,
         {"Pa_StartStream", "Pa_IsStreamActive error", "Pa_Terminate"}},
        {"stream does not close", [](fakepa::Config& c) { c.closeResult = paInternalError; }, 1, 4, P::eFailed,
         {"Pa_StartStream", "Pa_CloseStream", "Pa_Terminate"}},
    };
    for (const Case& c : cases)
    {
        fakepa::Config config;
        c.configure(config);
        fakepa::Reset(config);
        CMeasureAudio driver;
        Params p;
        p.blocks = c.blocks;
        const RunResult run = Measure(driver, p);

        EXPECT_EQ(run.code, c.code) << c.what;
        EXPECT_EQ(driver.DeviceProblemKind(), c.kind) << c.what;
        EXPECT_TRUE(run.CallerUntouched()) << c.what;
        EXPECT_FALSE(driver.Measured()) << c.what;
        const Calls& calls = fakepa::Recorded().calls;
        ASSERT_GE(calls.size(), c.lastCalls.size()) << c.what;
        EXPECT_EQ(Calls(calls.end() - static_cast<long>(c.lastCalls.size()), calls.end()), c.lastCalls) << c.what;
    }
}

TEST_F(DriverTest, CheckEqSettingsMeasuresAgainAndTellsWhetherTheBandMoved)
{
    CMeasureAudio driver;
    EXPECT_FALSE(driver.CheckEqSettings()) << "nothing measured yet";
    EXPECT_TRUE(fakepa::Recorded().calls.empty());

    Params p;
    p.rate = static_cast<CMeasureAudio::SamplingRate>(4096);
    p.size = static_cast<CMeasureAudio::FFTSize>(2048);
    p.channel = eRightChannel;
    ASSERT_EQ(Measure(driver, p).code, 0);

    // The same room again: the fake's microphone hears exactly what it heard before.
    fakepa::Reset();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(driver.CheckEqSettings()) << "an unchanged spectrum has not moved";
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(Saving(0, 1)), std::string::npos);
    const fakepa::Record& r = fakepa::Recorded();
    EXPECT_EQ(r.sampleRate, 4096.0);
    EXPECT_EQ(r.framesPerBuffer, 2048u);
    EXPECT_EQ(r.callbacks, 11);   // ten full buffers use the budget up; an eleventh ends the stream
    for (const std::vector<float>& buffer : r.outputs)
        EXPECT_EQ(buffer[0], 0.0f) << "still the right channel only";

    // A strong 100 Hz tone over the same noise lifts part of the band by far more than a dB.
    fakepa::Config toned;
    toned.input = [](long i) {
        return fakepa::DefaultInput(i) + 20.0f * static_cast<float>(std::sin(2.0 * std::acos(-1.0) * 100.0 * static_cast<double>(i) / 4096.0));
    };
    fakepa::Reset(toned);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(driver.CheckEqSettings()) << "the band moved";
    // Measured against the toned run now: the tone again has not moved.
    fakepa::Reset(toned);
    EXPECT_FALSE(driver.CheckEqSettings());
    testing::internal::GetCapturedStdout();

    fakepa::Config failing;
    failing.openResult = paInvalidDevice;
    fakepa::Reset(failing);
    EXPECT_FALSE(driver.CheckEqSettings()) << "a failed measurement is no answer";
}

// The callback runs on its own clock, unordered against the worker, many times per run.
// Every kept block must be one whole buffer; built with ThreadSanitizer this also checks
// the hand-over itself.
TEST_F(DriverTest, HandOverKeepsWholeBuffersUnderAFreeRunningCallback)
{
    const int size = 1024;
    const int rate = 2048;
    fakepa::Config config;
    config.freeRunning = true;
    config.recordOutput = false;
    // A block is kept from a pass that found exactly one new buffer. At the fake's quickest pace
    // (a buffer every 50 us) a worker that a loaded machine or wine's timer schedules late finds
    // several at every pass, and the run ends with nothing kept: 200 buffers came in 6 ms once.
    // A millisecond apart they still come unordered against the worker.
    config.freeRunningPeriodMicroseconds = 1000;
    // Every sample tells its buffer number; a little noise keeps the spectrum finite.
    config.input = [size](long index) { return static_cast<float>(index / size + 1) + 0.01f * fakepa::DefaultInput(index); };
    for (int round = 0; round < 3; ++round)
    {
        fakepa::Reset(config);
        CMeasureAudio driver;
        Params p;
        p.rate = static_cast<CMeasureAudio::SamplingRate>(rate);
        p.size = static_cast<CMeasureAudio::FFTSize>(size);
        p.durationMs = 100000;   // 200 buffers
        const RunResult run = Measure(driver, p);
        ASSERT_EQ(run.code, 0);
        ASSERT_FALSE(run.CallerUntouched()) << "the worker saw enough whole buffers";

        const int buffer = static_cast<int>(driver.RawFrame().GetPoint(0)->Amplitude() / (2.0f * size) + 0.5f) - 1;
        ASSERT_GE(buffer, 3) << "the first three passes are skipped";
        std::vector<float> block(size);
        for (int i = 0; i < size; ++i)
            block[static_cast<size_t>(i)] = config.input(static_cast<long>(buffer) * size + i);
        EXPECT_EQ(RawMismatches(driver.RawFrame(), Transform(block, rate)), 0) << "buffer " << buffer;
    }
}

// On the JACK host, a stream that is cut off (its sound server went away) or no longer called
// back (a server that hangs) ends the run with code 3 in bounded time. Closing such a stream or
// terminating the library would block for ten minutes and then abort the process, so neither
// happens, and every later run fails at once without touching the library.
TEST_F(DriverTest, LostJackStreamEndsTheRunAndRetiresTheLibrary)
{
    struct Case
    {
        const char* what;
        void (*configure)(fakepa::Config&);
        bool playOnly;
        int durationMs;
        bool waitsFullBound;
    };
    const Case cases[] = {
        {"measurement cut off", [](fakepa::Config& c) { c.cutOffAfterCallbacks = 2; }, false, 5000, false},
        {"noise run cut off", [](fakepa::Config& c) { c.cutOffAfterCallbacks = 1; }, true, 2500, false},
        {"measurement no longer called back", [](fakepa::Config& c) { c.stallAfterCallbacks = 5; }, false, 5000, true},
        {"noise run no longer called back", [](fakepa::Config& c) { c.stallAfterCallbacks = 0; }, true, 2500, true},
    };
    for (const Case& c : cases)
    {
        CMeasureAudio::ForgetLostLibrary();
        fakepa::Config config;
        config.hostApiType = paJACK;
        c.configure(config);
        fakepa::Reset(config);
        {
            CMeasureAudio driver;
            Params p;
            p.playOnly = c.playOnly;
            p.durationMs = c.durationMs;
            const RunResult run = Measure(driver, p);

            EXPECT_EQ(run.code, 3) << c.what;
            EXPECT_TRUE(run.CallerUntouched()) << c.what;
            EXPECT_TRUE(driver.StreamLost()) << c.what;
            EXPECT_TRUE(CMeasureAudio::LibraryLost()) << c.what;
            const fakepa::Record& r = fakepa::Recorded();
            ASSERT_FALSE(r.calls.empty()) << c.what;
            EXPECT_EQ(r.calls.back(), "Pa_StartStream") << c.what << ": the lost stream was touched";
            // The wait gives the noise its duration and 20 s more, polling every 100 ms.
            const int bound = c.durationMs / 100 + 200;
            if (c.waitsFullBound)
                EXPECT_EQ(r.sleeps, bound) << c.what;
            else
                EXPECT_LT(r.sleeps, bound) << c.what;
        }

        // The next run, with a driver of its own, does not go near the library.
        fakepa::Reset();
        CMeasureAudio next;
        const RunResult again = Measure(next, Params());
        EXPECT_EQ(again.code, 1) << c.what;
        EXPECT_TRUE(again.CallerUntouched()) << c.what;
        EXPECT_TRUE(fakepa::Recorded().calls.empty()) << c.what;
        EXPECT_FALSE(next.StreamLost()) << c.what;
    }
}

// On other hosts the same runs fail with code 3 too, in the same bounded time, but the stream
// is shut down as after any failure and the next run works.
TEST_F(DriverTest, LostStreamOnAnotherHostIsShutDownAsAfterAnyFailure)
{
    const std::pair<const char*, void (*)(fakepa::Config&)> cases[] = {
        {"cut off", [](fakepa::Config& c) { c.cutOffAfterCallbacks = 2; }},
        {"no longer called back", [](fakepa::Config& c) { c.stallAfterCallbacks = 5; }},
    };
    for (const auto& c : cases)
    {
        fakepa::Config config;
        config.hostApiType = paCoreAudio;
        c.second(config);
        fakepa::Reset(config);
        CMeasureAudio driver;
        const RunResult run = Measure(driver, Params());
        EXPECT_EQ(run.code, 3) << c.first;
        EXPECT_TRUE(run.CallerUntouched()) << c.first;
        EXPECT_FALSE(driver.StreamLost()) << c.first;
        EXPECT_FALSE(CMeasureAudio::LibraryLost()) << c.first;
        EXPECT_EQ(fakepa::Recorded().calls.back(), "Pa_Terminate") << c.first;
        EXPECT_LE(fakepa::Recorded().sleeps, 5000 / 100 + 200) << c.first;

        fakepa::Reset();
        EXPECT_EQ(Measure(Params()).code, 0) << c.first << ": the next run";
    }
}

// A host that still calls a stream active after the callback has ended it (MME under wine never
// reports the end) has delivered everything: two seconds later the driver stops the stream, and
// the measurement and the noise run succeed instead of waiting out the bound and failing. On
// JACK such a stream means a server in trouble, which only the bound may end.
TEST_F(DriverTest, StreamTheHostKeepsActiveAfterItsEndIsStoppedOnceItHasPlayedOut)
{
    struct Case
    {
        PaHostApiTypeId host;
        bool playOnly;
        int code;
        bool stopped;
    };
    const Case cases[] = {
        {paMME, false, 0, true},
        {paMME, true, 0, true},
        {paJACK, false, 3, false},
    };
    for (const Case& c : cases)
    {
        CMeasureAudio::ForgetLostLibrary();
        fakepa::Config config;
        config.hostApiType = c.host;
        config.activeAfterEnd = true;
        fakepa::Reset(config);
        Params p;
        p.playOnly = c.playOnly;
        p.durationMs = c.playOnly ? 2500 : 5000;
        const std::string what = std::string(c.host == paJACK ? "JACK" : "MME") + (c.playOnly ? " noise run" : " measurement");
        const RunResult run = Measure(p);

        EXPECT_EQ(run.code, c.code) << what;
        EXPECT_EQ(run.CallerUntouched(), c.code != 0 || c.playOnly) << what;
        const fakepa::Record& r = fakepa::Recorded();
        const bool aborted = std::find(r.calls.begin(), r.calls.end(), "Pa_AbortStream") != r.calls.end();
        EXPECT_EQ(aborted, c.stopped) << what;
        // One pass per buffer, then 2 s of play-out at 100 ms a pass; the bound is 20 s more.
        const int playOut = r.callbacks + 2000 / 100 + 1;
        if (c.stopped)
            EXPECT_LE(r.sleeps, playOut) << what;
        else
            EXPECT_EQ(r.sleeps, p.durationMs / 100 + 200) << what;
    }
    CMeasureAudio::ForgetLostLibrary();
}

// MME plays each host buffer whole, and one as large as a measurement's block never plays on some
// drivers (wine's: the measurement recorded silence). On MME the driver asks for host buffers of
// at most 4096 frames, two blocks' worth; on any other host it leaves the host to choose.
TEST_F(DriverTest, MmeStreamsAskForHostBuffersSmallerThanABlock)
{
    for (const PaHostApiTypeId host : { paMME, paJACK })
    {
        const std::string what = host == paMME ? "MME" : "JACK";
        fakepa::Config config;
        config.hostApiType = host;
        fakepa::Reset(config);
        CMeasureAudio driver;
        ASSERT_EQ(Measure(driver, Params()).code, 0) << what;
        const fakepa::Record& r = fakepa::Recorded();
        ASSERT_TRUE(r.openedWithInput && r.openedWithOutput) << what;
        for (const PaStreamParameters* parameters : { &r.input, &r.output })
        {
#ifdef _WIN32
            if (host == paMME)
            {
                const auto* mme = static_cast<const PaWinMmeStreamInfo*>(parameters->hostApiSpecificStreamInfo);
                ASSERT_NE(mme, nullptr) << what;
                EXPECT_EQ(mme->hostApiType, paMME);
                EXPECT_EQ(mme->size, sizeof(PaWinMmeStreamInfo));
                EXPECT_NE(mme->flags & paWinMmeUseLowLevelLatencyParameters, 0ul);
                EXPECT_EQ(mme->framesPerBuffer, 4096ul);
                EXPECT_EQ(mme->framesPerBuffer * mme->bufferCount, 2 * r.framesPerBuffer);
                continue;
            }
#endif
            EXPECT_EQ(parameters->hostApiSpecificStreamInfo, nullptr) << what;
        }
    }
}

// A noise run with a level sink meters the microphone as it plays: short buffers, every frame
// heard once, and each buffer's level handed over by the waiting thread, one poll later.
TEST_F(DriverTest, MeteredNoiseRunReportsTheInputLevelAsItPlays)
{
    const long kHot = 3000;   // one sample beyond full scale, in the second buffer
    fakepa::Config config;
    config.input = [kHot](long i) {
        return i == kHot ? 1.25f : 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / 44100.0));
    };
    fakepa::Reset(config);

    std::vector<SInputLevel> heard;
    CMeasureAudio driver;
    driver.SetLevelSink([&heard](const SInputLevel& level) { heard.push_back(level); });
    Params p;
    p.channel = eBothChannels;
    p.durationMs = 2500;
    p.playOnly = true;
    const RunResult run = Measure(driver, p);

    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.CallerUntouched());
    EXPECT_TRUE(driver.InputMetered());
    const fakepa::Record& r = fakepa::Recorded();
    ASSERT_TRUE(r.openedWithInput && r.openedWithOutput);
    EXPECT_EQ(r.framesPerBuffer, CMeasureAudio::kMeterFramesPerBuffer);
    const int frames = static_cast<int>(CMeasureAudio::kMeterFramesPerBuffer);
    EXPECT_EQ(r.callbacks, (110250 + frames - 1) / frames) << "2.5 s of noise";

    ASSERT_EQ(static_cast<int>(heard.size()), r.callbacks);
    double sumSquares = 0.0;
    for (long i = 0; i < static_cast<long>(r.callbacks) * frames; ++i)
        sumSquares += static_cast<double>(config.input(i)) * static_cast<double>(config.input(i));
    double heardSquares = 0.0;
    int fullScale = 0;
    for (size_t b = 0; b < heard.size(); ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_TRUE(heard[b].inputAvailable);
        EXPECT_EQ(heard[b].frames, frames);
        float peak = 0.0f;
        for (long i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(config.input(static_cast<long>(b) * frames + i)));
        EXPECT_EQ(heard[b].peak, peak);
        EXPECT_EQ(heard[b].peak == 1.25f, b == 1);
        heardSquares += heard[b].sumSquares;
        fullScale += heard[b].fullScaleSamples;
    }
    EXPECT_NEAR(heardSquares, sumSquares, 1e-6 * sumSquares);
    EXPECT_EQ(fullScale, 1);
    EXPECT_NEAR(heard[5].Rms(), 0.5 / std::sqrt(2.0), 1e-3) << "a sine's RMS";
}

// Without an input to open, a metered noise run still plays, says so once and reports nothing
// more; without a sink the run needs its input as before. No output fails every run.
TEST_F(DriverTest, MeteredNoiseRunPlaysWithoutAnInput)
{
    struct Case
    {
        const char* what;
        void (*setUp)(fakepa::Config&);
        bool sink;
        int code;
    };
    const Case cases[] = {
        {"no input device", [](fakepa::Config& c) { c.defaultInput = paNoDevice; }, true, 0},
        {"input refuses to open", [](fakepa::Config& c) { c.openWithInputResult = paInvalidDevice; }, true, 0},
        {"no input device, no meter", [](fakepa::Config& c) { c.defaultInput = paNoDevice; }, false, CMeasureAudio::kAudioFailed},
        {"no output device", [](fakepa::Config& c) { c.defaultOutput = paNoDevice; }, true, CMeasureAudio::kAudioFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fakepa::Config config;
        c.setUp(config);
        fakepa::Reset(config);

        std::vector<SInputLevel> heard;
        CMeasureAudio driver;
        if (c.sink)
            driver.SetLevelSink([&heard](const SInputLevel& level) { heard.push_back(level); });
        Params p;
        p.channel = eBothChannels;
        p.durationMs = 2500;
        p.playOnly = true;
        const RunResult run = Measure(driver, p);
        EXPECT_EQ(run.code, c.code);
        EXPECT_FALSE(driver.InputMetered());
        if (c.code != 0)
        {
            EXPECT_EQ(fakepa::Recorded().callbacks, 0);
            EXPECT_TRUE(heard.empty());
            continue;
        }

        const fakepa::Record& r = fakepa::Recorded();
        EXPECT_FALSE(r.openedWithInput);
        EXPECT_TRUE(r.openedWithOutput);
        EXPECT_EQ(r.output.device, 1);
        EXPECT_EQ(r.callbacks, 54) << "the whole noise plays";
        int noisy = 0;
        for (const auto& buffer : r.outputs)
            for (float v : buffer)
                noisy += v != 0.0f && v != fakepa::kUnwritten ? 1 : 0;
        EXPECT_GT(noisy, 200000);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_FALSE(heard[0].inputAvailable);
    }
}

// The callback meters on its own clock, unordered against the worker, many times per run. Not a
// frame may be lost or counted twice, the last ones included; built with ThreadSanitizer this
// also checks the hand-over itself.
TEST_F(DriverTest, MeteredHandOverLosesNothingUnderAFreeRunningCallback)
{
    fakepa::Config config;
    config.freeRunning = true;
    config.recordOutput = false;
    fakepa::Reset(config);

    std::vector<SInputLevel> heard;
    CMeasureAudio driver;
    driver.SetLevelSink([&heard](const SInputLevel& level) { heard.push_back(level); });
    Params p;
    p.channel = eBothChannels;
    // 400 buffers; the low rate keeps the driver's bound on waiting passes, which counts on
    // 100 ms per pass, above what the fake's fast passes take.
    p.rate = static_cast<CMeasureAudio::SamplingRate>(4096);
    p.durationMs = 200000;
    p.playOnly = true;
    const RunResult run = Measure(driver, p);
    ASSERT_EQ(run.code, 0);

    const int callbacks = fakepa::Recorded().callbacks;
    const long frames = static_cast<long>(callbacks) * static_cast<long>(CMeasureAudio::kMeterFramesPerBuffer);
    double expectedSquares = 0.0;
    for (long i = 0; i < frames; ++i)
        expectedSquares += static_cast<double>(fakepa::DefaultInput(i)) * static_cast<double>(fakepa::DefaultInput(i));
    SInputLevel total;
    for (const SInputLevel& level : heard)
        CInputLevels::Merge(total, level);
    EXPECT_EQ(total.frames, frames);
    EXPECT_NEAR(total.sumSquares, expectedSquares, 1e-9 * expectedSquares);
    EXPECT_EQ(total.fullScaleSamples, 0);
}

// A chosen route opens enough channels to reach the chosen ones, plays the noise only on its
// speaker's channel and analyses the chosen microphone channel (the fake's channel 2 records
// twice what channel 1 does).
TEST_F(DriverTest, RoutePlaysAndRecordsOnTheChosenChannels)
{
    fakepa::Config config;
    config.outputChannels = 4;
    config.inputChannels = 2;
    fakepa::Reset(config);
    CMeasureAudio driver;
    SAudioRoute route;
    route.outputDevice = "fake";
    route.inputDevice = "fake";
    route.leftOutput = 4;
    route.rightOutput = 2;
    route.inputChannel = 2;
    driver.SetRoute(route);

    ASSERT_EQ(Measure(driver, Params()).code, 0) << driver.DeviceProblem();
    EXPECT_TRUE(driver.DeviceProblem().empty());
    const fakepa::Record& r = fakepa::Recorded();
    EXPECT_EQ(r.output.device, 1);
    EXPECT_EQ(r.input.device, 0);
    EXPECT_EQ(r.output.channelCount, 4);
    EXPECT_EQ(r.input.channelCount, 2);
    EXPECT_EQ(RawMismatches(driver.RawFrame(), ExpectedRaw(3), 2.0f), 0);

    ASSERT_FALSE(r.outputs.empty());
    const std::vector<float>& first = r.outputs.front();
    ASSERT_EQ(first.size(), 4u * static_cast<size_t>(kSize));
    int noisy[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < first.size(); ++i)
    {
        ASSERT_NE(first[i], fakepa::kUnwritten) << "sample " << i << " was not written";
        if (first[i] != 0.0f)
            ++noisy[i % 4];
    }
    EXPECT_EQ(noisy[0], 0);
    EXPECT_EQ(noisy[1], 0) << "the right speaker played in a left measurement";
    EXPECT_EQ(noisy[2], 0);
    EXPECT_GT(noisy[3], kSize / 2) << "no noise on the left speaker's channel 4";
}

// A route the devices cannot give fails as "no device", names what it missed, and touches no
// stream; the defaults' failures say nothing, as ever.
TEST_F(DriverTest, RouteThatCannotBeOpenedFailsAndSaysWhy)
{
    struct Case
    {
        const char* what;
        SAudioRoute route;
        PaError openResult;
        const char* problem;   // a part of DeviceProblem(); empty: none
        EDeviceProblem kind;
    };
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
    using P = EDeviceProblem;
    const Case cases[] = {
        {"output gone", route("", "USB Speakers", "", 1, 2, 1), paNoError,
         "The output device \"USB Speakers\" was not found.", P::eMissing},
        {"input gone", route("fake", "", "USB Mic", 1, 2, 1), paNoError,
         "The input device \"USB Mic\" (fake) was not found.", P::eMissing},
        {"host gone", route("ASIO", "fake", "fake", 1, 2, 1), paNoError, "The audio system \"ASIO\"", P::eMissing},
        {"output channel beyond the device", route("", "fake", "", 1, 3, 1), paNoError,
         "has 2 channels; it cannot play on channels 1 and 3.", P::eNoChannel},
        {"input channel beyond the device", route("", "", "fake", 1, 2, 2), paNoError,
         "has 1 channel; it cannot record channel 2.", P::eNoChannel},
        {"device does not open", route("", "fake", "fake", 2, 1, 1), paDeviceUnavailable,
         "Could not open the audio devices, output \"fake\" and input \"fake\": Fake error.", P::eRefused},
        {"default route does not open", SAudioRoute(), paDeviceUnavailable, "", P::eRefused},
    };
    for (const Case& c : cases)
    {
        fakepa::Config config;
        config.openResult = c.openResult;
        fakepa::Reset(config);
        CMeasureAudio driver;
        driver.SetRoute(c.route);
        const RunResult run = Measure(driver, Params());
        EXPECT_EQ(run.code, CMeasureAudio::kAudioFailed) << c.what;
        EXPECT_EQ(driver.DeviceProblemKind(), c.kind) << c.what;
        EXPECT_TRUE(run.CallerUntouched()) << c.what;
        if (*c.problem == '\0')
        {
            EXPECT_EQ(driver.DeviceProblem(), "") << c.what;
        }
        else
        {
            EXPECT_NE(driver.DeviceProblem().find(c.problem), std::string::npos) << c.what << ": " << driver.DeviceProblem();
        }
        if (c.openResult == paNoError)
        {
            EXPECT_EQ(std::count(fakepa::Recorded().calls.begin(), fakepa::Recorded().calls.end(), "Pa_OpenStream"), 0)
                << c.what;
        }
    }
}

// The level check reports the loudest buffer's RMS on the chosen microphone channel: the fake's
// uniform noise in [-0.5, 0.5) is -10.8 dBFS, its channel 2 twice that (+6 dB), silence -200.
TEST_F(DriverTest, LevelCheckMeasuresTheChosenMicrophoneChannel)
{
    struct Case
    {
        int inputChannel;
        bool silent;
        float expectedDb;
    };
    for (const Case& c : {Case{1, false, -10.79f}, Case{2, false, -4.77f}, Case{1, true, -200.0f}})
    {
        fakepa::Config config;
        config.inputChannels = 2;
        if (c.silent)
            config.input = [](long) { return 0.0f; };
        fakepa::Reset(config);
        CMeasureAudio driver;
        SAudioRoute route;
        route.inputChannel = c.inputChannel;
        driver.SetRoute(route);
        float level = 1.0f;
        testing::internal::CaptureStdout();
        const int code = driver.CheckLevel(eLeftChannel, 1000, level);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, 0) << driver.DeviceProblem();
        EXPECT_NEAR(level, c.expectedDb, 0.1f) << "channel " << c.inputChannel;
        EXPECT_FALSE(fakepa::Recorded().outputs.empty());
    }
}
