// The engine on the loopback sound server: real noise runs and measurements, what they relay,
// what they log and what they leave in the result record.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "widgets/InputLevelMeter.h"
#include "widgets/LevelMeter.h"
#include "audio/MicCalibration.h"
#include "audio/QuarvelAudioEngine.h"
#include "app/QuarvelStateMachine.h"
#include "SkipOrFail.h"
#include "screens/StepFive.h"

using quarveltest::CollectingLogger;
using quarveltest::inOrder;
using quarveltest::joined;
using quarveltest::MessageRecorder;
using quarveltest::pumpUntil;
using quarveltest::threadLinesBetween;

namespace
{
// A measurement takes about 9 s here, but its analysis is many times slower under a thread
// sanitizer; the waits only bound a hang.
constexpr int kRunTimeoutMs = 120000;

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// scripts/rig.sh <command> <our rig> <args>
bool rig(const std::string& command, const std::string& args = {})
{
    const std::string cmd = std::string("'") + QUARVEL_SOURCE_DIR + "/scripts/rig.sh' " + command + " '"
                            + env("QUARVEL_RIG_DIR") + "' " + args;
    return std::system(cmd.c_str()) == 0;
}

std::string jackConnections()
{
    std::string out;
    if (FILE* p = popen("jack_lsp -c 2>/dev/null", "r"))
    {
        char buf[512];
        while (fgets(buf, sizeof buf, p) != nullptr)
            out += buf;
        pclose(p);
    }
    return out;
}

std::vector<float> spectrumOf(const SpeakerSetting& record)
{
    std::vector<float> v(record.fftDataSize());
    record.getFFTData(v.data());
    return v;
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

class EngineAudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (env("QUARVEL_RIG_DIR").empty())
            QUARVEL_SKIP_OR_FAIL("needs the loopback rig (scripts/run-tests.sh starts it)");
        ASSERT_FALSE(env("JACK_DEFAULT_SERVER").empty())
            << "QUARVEL_RIG_DIR is set but the rig's env.sh was not sourced";
        ASSERT_TRUE(rig("reset"));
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

    void restart()
    {
        recorder.messages.clear();
        recorder.finishes = 0;
    }

    // Runs one measurement to its end, checking the engine's state while it runs.
    void measure(QuarvelAudioEngine::Speaker speaker, const char* startMessage, bool nextPosition = false)
    {
        restart();
        if (nextPosition)
            engine->startNextPosition(speaker);
        else
            engine->startTests(speaker);
        EXPECT_TRUE(engine->isTesting());
        EXPECT_EQ(engine->getTestResults(), nullptr);

        ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() > 0; }, 5000));
        EXPECT_EQ(recorder.messages[0], startMessage);
        EXPECT_TRUE(engine->isTesting()) << "the start message came after the end";
        EXPECT_EQ(engine->getTestResults(), nullptr);
        EXPECT_FALSE(engine->hasValidTestResults());

        ASSERT_TRUE(pumpUntil([&] { return recorder.finishes > 0; }, kRunTimeoutMs)) << joined(logger.lines());
        EXPECT_EQ(joined(recorder.messages), joined({ startMessage, "finishMeasure" }));
        EXPECT_FALSE(engine->isTesting());
    }

    CollectingLogger logger;
    MessageRecorder recorder;
    QuarvelAudioEngine* engine = nullptr;
};
} // namespace

// Each speaker in its own room: a +20 dB bell at 63 Hz on the left speaker only. A measurement
// of the left speaker must show it, one of the right speaker must not.
TEST_F(EngineAudioTest, MeasurementsFillTheRecordWithTheChosenSpeaker)
{
    ASSERT_TRUE(rig("bell", "left 20 63 1"));
    const juce::Array<float>& freqs = engine->getMeasuredFreqs();

    struct Case
    {
        QuarvelAudioEngine::Speaker speaker;
        const char* startMessage;
        bool hearsTheBell;
        const char* word;
    };
    const Case cases[] = {
        { QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...", true, "left" },
        { QuarvelAudioEngine::Right, "MEASURING RIGHT SPEAKER...", false, "right" },
        { QuarvelAudioEngine::Both, "MEASURE BOTH SPEAKERS...", true, "both" },
    };
    juce::StringArray expectedSuggestions;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startMessage);
        // A value no measurement produces, to see that the record really was written.
        std::vector<float> marker(16384, 9.0f);
        engine->getTestResults()->setSettings(1, 2, 3, marker.data());

        measure(c.speaker, c.startMessage);
        ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
        SpeakerSetting* record = engine->getTestResults();
        ASSERT_NE(record, nullptr);
        // The record carries the suggested setting: a cut at the bell where the speaker plays
        // into it, none for the speaker in the plain room.
        EXPECT_EQ(record->speaker(), static_cast<int>(c.speaker));
        if (c.hearsTheBell)
        {
            EXPECT_LT(std::fabs(std::log2(record->frequency() / 63.0)), 0.5) << record->frequency() << " Hz";
            EXPECT_GE(record->q(), 1);
            EXPECT_LE(record->q(), 6);
            EXPECT_GE(record->gain(), 1);
            EXPECT_LE(record->gain(), 6);
            EXPECT_LE(record->flatnessPredicted(), record->flatnessNow() - 0.5f);
        }
        else
        {
            EXPECT_EQ(record->frequency(), 0);
            EXPECT_EQ(record->q(), 0);
            EXPECT_EQ(record->gain(), 0);
            EXPECT_EQ(record->flatnessPredicted(), record->flatnessNow());
        }
        const juce::String flatness = "(flatness " + juce::String(record->flatnessNow(), 1) + " dB";
        expectedSuggestions.add(juce::String("Suggested setting for the ") + c.word + " speaker: "
                                + (record->frequency() == 0
                                       ? "no cut " + flatness + ")"
                                       : "frequency " + juce::String(record->frequency()) + " Hz, Q position "
                                             + juce::String(record->q()) + ", depth position "
                                             + juce::String(record->gain()) + " " + flatness + " -> "
                                             + juce::String(record->flatnessPredicted(), 1) + " dB)"));

        const auto spectrum = spectrumOf(*record);
        for (size_t i = 0; i < spectrum.size(); ++i)
            ASSERT_NE(spectrum[i], 9.0f) << "value " << i << " was not written";
        // The power behind the spectrum came along from the worker, one block of it per block
        // the measurement averaged.
        EXPECT_TRUE(record->power().IsComplete());
        EXPECT_EQ(static_cast<int>(record->power().blocks.size()), record->averagedBlocks());
        // What the graph draws must be a number everywhere.
        for (int i = 0; i < freqs.size(); ++i)
        {
            if (freqs[i] >= 20.0f && freqs[i] <= 500.0f)
            {
                ASSERT_TRUE(std::isfinite(spectrum[(size_t) i])) << freqs[i] << " Hz: " << spectrum[(size_t) i];
            }
        }

        // Relative to its own 40-280 Hz mean. One block of noise ripples by several dB at these
        // low frequencies, so the bell is strong and judged by its mean: measured 11-15 dB with
        // the left speaker playing, 9-11 dB with both, -3 to +1.5 dB with the right one alone.
        EXPECT_NEAR(bandMean(spectrum, freqs, 40.0f, 280.0f), 0.0, 0.05);
        const double at63 = bandMean(spectrum, freqs, 58.0f, 70.0f);
        if (c.hearsTheBell)
            EXPECT_GT(at63, 0.3) << "no +6 dB peak near 63 Hz";
        else
            EXPECT_LT(at63, 0.2) << "the other speaker's room was measured";
    }

    const auto lines = logger.lines();
    // The block count depends on how many buffers the worker saw: about ten.
    juce::StringArray averaged = quarveltest::linesOf(lines, "Averaged ");
    ASSERT_EQ(averaged.size(), 3);
    for (const auto& line : averaged)
    {
        const int blocks = line.fromFirstOccurrenceOf("Averaged ", false, false).getIntValue();
        EXPECT_EQ(line, "Averaged " + juce::String(blocks) + " blocks of the recording.");
        EXPECT_GE(blocks, 8);
        EXPECT_LE(blocks, 11);
    }
    EXPECT_EQ(joined(threadLinesBetween(lines, "AudioTestingThread running...", "Engine: stopping test thread.")),
              joined({ "Beginning measurement.", "measurement completed.", averaged[0].toRawUTF8(),
                       "Setting settings with test results.", expectedSuggestions[0].toRawUTF8(),
                       "Freeing buffers.", "Finishing test." }));
    EXPECT_EQ(joined(quarveltest::linesOf(lines, "Suggested setting ")), joined(expectedSuggestions));
    EXPECT_TRUE(inOrder(lines, { "Engine: starting test thread.", "AudioTestingThread created...", "Engine: tests started.",
                                 "Finishing test.", "Engine: stopping test thread." }));
    EXPECT_TRUE(inOrder(lines, { "AudioTestingThread created...", "AudioTestingThread running..." }));
}

// The microphone's calibration is taken off the measurement: the same room measured without and
// with a calibration of known shape (the microphone 12 dB low below 40 Hz, 6 dB high at 100 Hz:
// large, so that it stands well above what two measurements of one room differ by, each averaging
// ten blocks of noise) differs by the opposite of the shape.
TEST_F(EngineAudioTest, MicCalibrationIsTakenOffTheMeasurement)
{
    ASSERT_TRUE(rig("bell", "left 8 80 1"));
    const std::string shape = "10 -12\n40 -12\n70 0\n100 6\n140 0\n20000 0\n";
    auto read = MicCalibration::parse(juce::MemoryBlock(shape.data(), shape.size()));
    ASSERT_TRUE(read.ok()) << read.error;
    read.calibration.name = "shape.txt";
    const juce::Array<float>& freqs = engine->getMeasuredFreqs();

    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
    ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    const auto plain = spectrumOf(*engine->getTestResults());

    engine->setMicCalibration(read.calibration);
    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
    engine->setMicCalibration({});
    ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    const auto corrected = spectrumOf(*engine->getTestResults());
    EXPECT_TRUE(logger.contains(juce::String::fromUTF8("Corrected for the microphone calibration \xe2\x80\x9cshape.txt\xe2\x80\x9d.")));

    // Over 25-280 Hz the change between the two is the opposite of the shape, up to a constant
    // (each curve is referred to its own band mean): a least-squares fit of the change to the
    // shape gives it a factor near 1, and what the fit leaves is the two measurements' own noise.
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    int n = 0;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < freqs.size(); ++i)
        if (freqs[i] >= 25.0f && freqs[i] <= 280.0f)
        {
            const double x = -read.calibration.deviationDbAt(freqs[i]);
            const double y = 20.0 * (corrected[(size_t) i] - plain[(size_t) i]);
            points.emplace_back(x, y);
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            ++n;
        }
    ASSERT_GT(n, 50);
    const double factor = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double constant = (sy - factor * sx) / n;
    double residual = 0.0;
    for (const auto& [x, y] : points)
        residual += (y - factor * x - constant) * (y - factor * x - constant);
    residual = std::sqrt(residual / n);
    std::printf("calibration taken off: the change is %.2f times the shape's opposite, %.2f dB RMS besides\n", factor,
                residual);
    // A correction left out, taken twice, with its sign or its scale wrong (dB as amplitude or
    // as power) gives 0, 2, -1, 0.5: all far outside. Ten runs gave 0.91-1.02.
    EXPECT_NEAR(factor, 1.0, 0.25) << "the change is not the shape's opposite";
    EXPECT_LT(residual, 1.2) << "more than the two measurements' noise is left";
}

// Measuring a speaker again keeps its earlier suggestion while the new measurement cannot tell
// it from the best; another speaker's measurement does not count for it, and once its knobs
// are to be turned (a check begins) the next suggestion starts afresh.
TEST_F(EngineAudioTest, ASpeakerKeepsItsSuggestionUntilItIsForgotten)
{
    ASSERT_TRUE(rig("bell", "left 10 125 1"));
    auto stands = [&] {
        int count = 0;
        for (const auto& line : logger.lines())
            count += line.startsWith("The left speaker's earlier suggestion stands: ") ? 1 : 0;
        return count;
    };
    auto suggestion = [&] {
        const SpeakerSetting& r = *engine->getTestResults();
        return std::to_string(r.frequency()) + " Hz Q" + std::to_string(r.q()) + " d" + std::to_string(r.depthPosition());
    };

    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
    ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    ASSERT_GT(engine->getTestResults()->frequency(), 0) << "a +10 dB bell needs a cut";
    std::string earlier = suggestion();
    EXPECT_EQ(stands(), 0) << "nothing was suggested before";
    measure(QuarvelAudioEngine::Right, "MEASURING RIGHT SPEAKER...");
    EXPECT_EQ(stands(), 0) << "the right speaker has its own";

    // Now and then a measurement can tell a better setting than the earlier one (about one in
    // ten here), so a second try is allowed; it starts from what the first try suggested.
    for (int attempt = 0; attempt < 2 && stands() == 0; ++attempt)
    {
        if (attempt > 0)
            earlier = suggestion();
        measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
        ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    }
    ASSERT_EQ(stands(), 1) << joined(logger.lines());
    EXPECT_EQ(suggestion(), earlier);

    engine->forgetSuggestion(QuarvelAudioEngine::Left);
    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
    ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    EXPECT_EQ(stands(), 1) << "a forgotten suggestion cannot stand";
}

// The next position of a speaker joins its listening area: the record shows the area's curve
// with the positions' band, and says so in the log. A plain measurement starts a new area.
TEST_F(EngineAudioTest, NextPositionsMakeAListeningArea)
{
    const juce::Array<float>& freqs = engine->getMeasuredFreqs();
    auto line80 = [&] {
        int i = 0;
        while (i + 1 < freqs.size() && freqs[i] < 80.0f)
            ++i;
        return i;
    };
    auto areaLines = [&] {
        int count = 0;
        for (const auto& line : logger.lines())
            count += line.startsWith("Listening area for the left speaker: 2 positions, spread ") ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(rig("bell", "left 6 80 0.25"));
    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
    ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    EXPECT_EQ(engine->getPositions(QuarvelAudioEngine::Left), 1);
    EXPECT_EQ(engine->getTestResults()->positions(), 1);
    EXPECT_TRUE(engine->getTestResults()->positionsLowest().empty());
    const float first80 = engine->getTestResults()->getFFTValue((unsigned) line80());

    // The microphone moved to where the peak is 6 dB higher.
    ASSERT_TRUE(rig("bell", "left 12 80 0.25"));
    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...", true);
    ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    const SpeakerSetting& area = *engine->getTestResults();
    EXPECT_EQ(engine->getPositions(QuarvelAudioEngine::Left), 2);
    EXPECT_EQ(area.positions(), 2);
    EXPECT_EQ(areaLines(), 1) << joined(logger.lines());
    ASSERT_GT(area.positionsLowest().size(), (size_t) line80());
    ASSERT_EQ(area.positionsLowest().size(), area.positionsHighest().size());
    const size_t at80 = (size_t) line80();
    const float spreadDb = 20.0f * (area.positionsHighest()[at80] - area.positionsLowest()[at80]);
    EXPECT_GT(spreadDb, 2.0f) << "the two positions' peaks differ by 6 dB";
    // The area lies between its positions, above the first, lower one.
    EXPECT_GT(area.getFFTValue((unsigned) at80), first80);
    EXPECT_GT(area.getFFTValue((unsigned) at80), area.positionsLowest()[at80]);
    EXPECT_LT(area.getFFTValue((unsigned) at80), area.positionsHighest()[at80]);
    EXPECT_GT(area.frequency(), 0) << "both positions' peak calls for a cut";

    // A plain measurement is a new area of one position.
    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
    ASSERT_TRUE(engine->hasValidTestResults()) << joined(logger.lines());
    EXPECT_EQ(engine->getPositions(QuarvelAudioEngine::Left), 1);
    EXPECT_EQ(engine->getTestResults()->positions(), 1);
    engine->clearPositions(QuarvelAudioEngine::Left);
    EXPECT_EQ(engine->getPositions(QuarvelAudioEngine::Left), 0);
}

// A dead microphone gives no usable signal: the run fails, the last good result stays.
// A noise run in between changes nothing either, and plays through the server while it lasts.
TEST_F(EngineAudioTest, FailedMeasurementAndNoiseRunKeepTheLastResult)
{
    measure(QuarvelAudioEngine::Left, "MEASURING LEFT SPEAKER...");
    ASSERT_TRUE(engine->hasValidTestResults());
    const auto good = spectrumOf(*engine->getTestResults());

    restart();
    engine->startLevelTests();
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() > 0; }, 5000));
    EXPECT_EQ(recorder.messages[0], "MEASURING OUTPUT LEVEL...");
    EXPECT_TRUE(engine->isLevelTesting());
    EXPECT_FALSE(engine->isTesting());
    EXPECT_TRUE(engine->hasValidTestResults());
    // While the noise plays, PortAudio's ports are wired to the loop client.
    std::string wiring;
    pumpUntil([&] {
        wiring = jackConnections();
        return wiring.find("   " + env("QUARVEL_RIG_CLIENT") + ":playback_1") != std::string::npos;
    }, 2000);
    EXPECT_NE(wiring.find("   " + env("QUARVEL_RIG_CLIENT") + ":playback_1"), std::string::npos) << wiring;
    ASSERT_TRUE(pumpUntil([&] { return recorder.finishes > 0; }, kRunTimeoutMs));
    EXPECT_EQ(joined(recorder.messages), joined({ "MEASURING OUTPUT LEVEL...", "finishMeasure" }));
    EXPECT_TRUE(engine->hasValidTestResults());
    EXPECT_EQ(spectrumOf(*engine->getTestResults()), good);

    ASSERT_TRUE(rig("mic", "off"));
    measure(QuarvelAudioEngine::Right, "MEASURING RIGHT SPEAKER...");
    EXPECT_FALSE(engine->hasValidTestResults());
    ASSERT_NE(engine->getTestResults(), nullptr);
    EXPECT_EQ(spectrumOf(*engine->getTestResults()), good) << "a failed measurement changed the record";

    const auto lines = logger.lines();
    int lastRun = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i] == "AudioTestingThread running...")
            lastRun = i;
    ASSERT_GE(lastRun, 0);
    const juce::StringArray lastRunLines(lines.begin() + lastRun, lines.size() - lastRun);
    EXPECT_EQ(joined(threadLinesBetween(lastRunLines, "AudioTestingThread running...", "Engine: stopping test thread.")),
              joined({ "Beginning measurement.", "measurement completed.", "Freeing buffers.", "Finishing test." }));
}

// Noise left on: like the wizard, a listener starts the next run as soon as the last one's end
// is relayed. Every run must start, each right after the one before.
TEST_F(EngineAudioTest, NoiseRunsBackToBack)
{
    struct Restarter : juce::ActionListener
    {
        void actionListenerCallback(const juce::String& message) override
        {
            if (message == QuarvelAudioEngine::sMeasureNoise)
                starts.push_back(juce::Time::getMillisecondCounter());
            else if (message == QuarvelAudioEngine::sFinishAudio && ++ends < 3)
                QuarvelAudioEngine::getInstance()->startLevelTests();
        }
        std::vector<juce::uint32> starts;
        int ends = 0;
    } restarter;

    engine->addActionListener(&restarter);
    engine->startLevelTests();
    const bool done = pumpUntil([&] { return restarter.ends == 3; }, 30000);
    engine->removeActionListener(&restarter);
    ASSERT_TRUE(done) << joined(logger.lines());

    ASSERT_EQ(restarter.starts.size(), 3u);
    for (size_t i = 1; i < restarter.starts.size(); ++i)
    {
        // 2.5 s of noise in 16384-frame buffers plays 2.6 s; opening the device adds a little,
        // and a sanitized audio worker process takes up to a few seconds longer to start.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        const juce::uint32 startSlackMs = 3000;
#else
        const juce::uint32 startSlackMs = 0;
#endif
        const auto apart = restarter.starts[i] - restarter.starts[i - 1];
        EXPECT_GT(apart, 2400u);
        EXPECT_LT(apart, 4500u + startSlackMs);
    }
    EXPECT_EQ(recorder.finishes, 3);
    EXPECT_FALSE(engine->isLevelTesting());
    EXPECT_FALSE(engine->isTesting());
}

// What a noise run's meter heard, in order, and whether any of it came after the run's end.
struct HeardLevels : QuarvelAudioEngine::LevelListener
{
    explicit HeardLevels(const MessageRecorder& r) : recorder(r) {}

    void inputLevelArrived(const InputLevelReading& reading) override
    {
        readings.push_back(reading);
        lateOnes += recorder.finishes > 0 ? 1 : 0;
    }

    double seconds() const
    {
        double total = 0.0;
        for (const auto& r : readings)
            total += r.seconds;
        return total;
    }

    // The level of everything heard: energy over time, as a meter averages.
    double averageDb() const
    {
        double energy = 0.0;
        for (const auto& r : readings)
            energy += r.seconds * r.rms * r.rms;
        return InputLevelMeter::toDb(std::sqrt(energy / seconds()));
    }

    double peakDb() const
    {
        double peak = 0.0;
        for (const auto& r : readings)
            peak = std::max(peak, r.peak);
        return InputLevelMeter::toDb(peak);
    }

    InputLevelMeter::Warning warning() const
    {
        InputLevelMeter meter;
        for (const auto& r : readings)
            meter.add(r);
        return meter.warning();
    }

    const MessageRecorder& recorder;
    std::vector<InputLevelReading> readings;
    int lateOnes = 0;
};

// A noise run meters what comes back through the loop while it plays. Each speaker plays its own
// white noise, uniform in [-1, 1): RMS 1/sqrt(3). The loop adds the two at the microphone, so it
// hears sqrt(2/3) RMS, -1.76 dBFS, whose peak nears twice full scale; the microphone's gain moves
// all of it, and with the microphone off the meter hears nothing.
TEST_F(EngineAudioTest, NoiseRunMetersTheLoopedNoise)
{
    using W = InputLevelMeter::Warning;
    const double noiseDb = 20.0 * std::log10(std::sqrt(2.0 / 3.0));
    struct Case
    {
        const char* what;
        const char* rigCommand;
        const char* rigArgs;
        double averageDb;   // NAN: nothing heard
        double peakLowDb, peakHighDb;
        W warning;
    };
    const Case cases[] = {
        { "microphone at -20 dB", "micgain", "-20", noiseDb - 20.0, -16.0, 20.0 * std::log10(0.2) + 0.01, W::None },
        { "microphone at 0 dB", "micgain", "0", noiseDb, 0.0, 6.03, W::Clipping },
        { "microphone off", "mic", "off", NAN, InputLevelMeter::kFloorDb, InputLevelMeter::kFloorDb, W::Silent },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rig("reset"));
        ASSERT_TRUE(rig(c.rigCommand, c.rigArgs));
        restart();
        HeardLevels heard(recorder);
        engine->addLevelListener(&heard);
        engine->startLevelTests();
        const bool ended = pumpUntil([&] { return recorder.finishes > 0; }, kRunTimeoutMs);
        quarveltest::pumpFor(200);
        engine->removeLevelListener(&heard);
        ASSERT_TRUE(ended) << joined(logger.lines());

        EXPECT_EQ(heard.lateOnes, 0) << "a level arrived after the run's end";
        // 2.5 s of noise, reported about every 100 ms.
        EXPECT_GE(heard.readings.size(), 15u);
        EXPECT_GT(heard.seconds(), 2.0);
        EXPECT_LT(heard.seconds(), 3.2);
        for (const auto& r : heard.readings)
        {
            ASSERT_TRUE(r.inputAvailable);
            ASSERT_GT(r.seconds, 0.0);
            ASSERT_LT(r.seconds, 0.5) << "levels came in too seldom";
        }
        if (std::isnan(c.averageDb))
            EXPECT_LE(heard.averageDb(), InputLevelMeter::kFloorDb);
        else
            EXPECT_NEAR(heard.averageDb(), c.averageDb, 1.5);
        EXPECT_GE(heard.peakDb(), c.peakLowDb);
        EXPECT_LE(heard.peakDb(), c.peakHighDb);
        EXPECT_EQ(heard.warning(), c.warning);
        RecordProperty(std::string("average_db_") + c.rigArgs, std::to_string(heard.averageDb()));
    }
}

// The noise step's meter on the real loop: live while the noise plays, with the level the loop
// gives, warning once the microphone goes quiet, and idle again once the noise is off.
TEST_F(EngineAudioTest, NoiseStepMeterFollowsTheMicrophone)
{
    ASSERT_TRUE(rig("micgain", "-20"));
    QuarvelStateMachine machine;
    machine.setQuitFunction([] {});
    // Whatever happens below, nothing may reach the machine once it is gone.
    struct Unlisten
    {
        QuarvelAudioEngine* engine;
        QuarvelStateMachine* machine;
        ~Unlisten()
        {
            engine->removeActionListener(machine);
            engine->removeLevelListener(machine);
        }
    } unlisten { engine, &machine };
    while (machine.getState() < 5)
        machine.handleStateAction(Next);
    auto* five = machine.getStepFive();
    auto* meter = five->getLevelMeter();
    EXPECT_FALSE(meter->isActive());

    five->getNoiseButton()->triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return meter->getLevels().hasReading(); }, 10000)) << joined(logger.lines());
    EXPECT_TRUE(meter->isActive());
    // The loop's latency comes first, as silence; the average settles once the noise fills it.
    const double expectedDb = 20.0 * std::log10(std::sqrt(2.0 / 3.0)) - 20.0;
    pumpUntil([&] { return std::abs(meter->getLevels().averageDb() - expectedDb) < 1.5; }, 2000);
    EXPECT_NEAR(meter->getLevels().averageDb(), expectedDb, 1.5);
    EXPECT_TRUE(meter->getReadout().startsWith("Peak -1")) << meter->getReadout();
    EXPECT_TRUE(meter->getWarningText().isEmpty()) << meter->getWarningText();

    ASSERT_TRUE(rig("mic", "off"));
    EXPECT_TRUE(pumpUntil([&] { return meter->getLevels().isSilent(); }, 8000))
        << "no silence warning; average " << meter->getLevels().averageDb();
    EXPECT_EQ(meter->getWarningText(), "No signal from the microphone. Check the cable, phantom power and the input gain.");

    five->getNoiseButton()->triggerClick();
    ASSERT_TRUE(pumpUntil([five] { return five->getNextButton()->isEnabled(); }, 15000));
    EXPECT_FALSE(meter->isActive());
    EXPECT_TRUE(meter->getReadout().isEmpty());
    EXPECT_TRUE(meter->getWarningText().isEmpty());
}

// Noise switched off and on again while a run still plays: the next run starts when this one
// has ended, never beside it, and each run's end is passed on, in turn.
TEST_F(EngineAudioTest, NoiseAskedForDuringARunFollowsIt)
{
    engine->startLevelTests();
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() > 0; }, 5000));
    const auto firstStart = juce::Time::getMillisecondCounter();

    engine->startLevelTests();
    EXPECT_TRUE(engine->isLevelTesting());
    ASSERT_TRUE(pumpUntil([&] { return recorder.finishes > 0; }, 10000)) << joined(logger.lines());
    EXPECT_TRUE(engine->isLevelTesting()) << "the second run was forgotten";
    ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() > 2; }, 10000)) << joined(logger.lines());
    const auto secondStart = juce::Time::getMillisecondCounter();
    EXPECT_GT(secondStart - firstStart, 2000u) << "the second run did not wait for the first";

    ASSERT_TRUE(pumpUntil([&] { return recorder.finishes > 1; }, kRunTimeoutMs));
    quarveltest::pumpFor(300);
    EXPECT_EQ(joined(recorder.messages), joined({ "MEASURING OUTPUT LEVEL...", "finishMeasure",
                                                  "MEASURING OUTPUT LEVEL...", "finishMeasure" }));
    EXPECT_FALSE(engine->isLevelTesting());

    // The first thread was gone before the second was made.
    EXPECT_TRUE(inOrder(logger.lines(), { "LevelTestingThread created...", "LevelTestingThread running...",
                                          "Engine: starting level test thread.", "LevelTestingThread destroyed...",
                                          "LevelTestingThread created...", "Engine: level tests started." }));
}

// A measurement thread that is slow to return after its end (a loaded machine) changes nothing:
// when "finishMeasure" arrives, the good result is already there to be read.
TEST_F(EngineAudioTest, GoodMeasurementIsValidWhenItsEndArrives)
{
    struct AtTheEnd : juce::ActionListener
    {
        void actionListenerCallback(const juce::String& message) override
        {
            if (message != QuarvelAudioEngine::sFinishAudio)
                return;
            ended = true;
            auto* e = QuarvelAudioEngine::getInstance();
            valid = e->hasValidTestResults();
            record = e->getTestResults() != nullptr;
        }
        bool ended = false, valid = false, record = false;
    } atTheEnd;

    engine->addActionListener(&atTheEnd);
    // Changed only while no worker process is being started from the environment.
    setenv("QUARVEL_TEST_FAULTS", "worker-lingers", 1);
    engine->startTests(QuarvelAudioEngine::Left);
    const bool ended = pumpUntil([&] { return atTheEnd.ended; }, kRunTimeoutMs);
    unsetenv("QUARVEL_TEST_FAULTS");
    engine->removeActionListener(&atTheEnd);
    ASSERT_TRUE(ended) << joined(logger.lines());

    EXPECT_TRUE(atTheEnd.valid) << joined(logger.lines());
    EXPECT_TRUE(atTheEnd.record);
    EXPECT_TRUE(logger.contains("Setting settings with test results."));
}

// Quitting during a run ends it promptly: its audio process is killed, and the thread's
// closing lines are in the log when quit() returns, so they come before anything the
// application writes afterwards.
TEST_F(EngineAudioTest, QuitEndsTheRunningWorkerPromptly)
{
    struct Case
    {
        const char* what;
        bool measurement;
        const char* lastLine;
    };
    const Case cases[] = {
        { "noise run", false, "LevelTestingThread destroyed..." },
        { "measurement", true, "AudioTestingThread destroyed..." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        restart();
        if (c.measurement)
            engine->startTests(QuarvelAudioEngine::Left);
        else
            engine->startLevelTests();
        ASSERT_TRUE(pumpUntil([&] { return recorder.messages.size() > 0; }, 5000));
        ASSERT_TRUE(pumpUntil([] { return ! quarveltest::audioWorkerChildren().empty(); }, 5000));
        quarveltest::pumpFor(500);

        // The recorder stays registered: quitting must not pass on an end.
        const auto t0 = juce::Time::getMillisecondCounter();
        QuarvelAudioEngine::quit();
        const auto waited = juce::Time::getMillisecondCounter() - t0;
        const auto lines = logger.lines();
        juce::Logger::writeToLog("shutdown()...");

        EXPECT_LT(waited, 3000u);
        EXPECT_TRUE(quarveltest::audioWorkerChildren().empty()) << "the run's audio process outlived the engine";
        EXPECT_TRUE(inOrder(logger.lines(), { "Stopped the audio process.", c.lastLine, "shutdown()..." }));
        if (c.measurement)
        {
            // Asked to exit, the measurement ends without writing the record or announcing an end.
            EXPECT_TRUE(inOrder(lines, { "measurement completed.", "AudioTestingThread destroyed..." }));
            EXPECT_FALSE(lines.contains("Setting settings with test results."));
            EXPECT_FALSE(lines.contains("Finishing test."));
        }
        // Nor may anything of the old run reach the next engine.
        engine = QuarvelAudioEngine::getInstance();
        engine->addActionListener(&recorder);
        quarveltest::pumpFor(200);
        EXPECT_EQ(joined(recorder.messages), joined({ c.measurement ? "MEASURING LEFT SPEAKER..." : "MEASURING OUTPUT LEVEL..." }));
        EXPECT_FALSE(engine->isTesting());
        EXPECT_FALSE(engine->isLevelTesting());
    }
}
