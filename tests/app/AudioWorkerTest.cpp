// The audio worker process on its own: its reply stream, its command line, and how its owner
// bounds, stops and judges a worker, with the audio library pointed at no sound server.
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AudioWorkerProcess.h"
#include "EngineTestSupport.h"
#include "audio/AudioWorkerReplyReader.h"
#include "audio/AudioWorkerReplyWriter.h"
#include "audio/AudioWorkerRequest.h"
#include "audio/Deadline.h"
#include "AudioDeviceList.h"
#include "MeasureAudio.h"

namespace
{
AudioWorkerRequest measurement(int durationMs = 5000)
{
    AudioWorkerRequest r;
    r.channel = 1;
    r.durationMs = durationMs;
    r.playOnly = false;
    r.blocks = 1;
    return r;
}

class AudioWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No server of this name exists: the driver fails at once with its code 1.
        quarveltest::setEnv("JACK_DEFAULT_SERVER", "quarvel-worker-test-no-server");
        quarveltest::setEnv("JACK_NO_START_SERVER", "1");
    }

    void TearDown() override { quarveltest::unsetEnv("QUARVEL_TEST_FAULTS"); }

    // Runs one worker; keeps its log lines and how long it took.
    AudioWorkerReply run(const AudioWorkerRequest& request, const char* faults = nullptr,
                         std::function<bool()> shouldStop = {})
    {
        if (faults != nullptr)
            quarveltest::setEnv("QUARVEL_TEST_FAULTS", faults);
        else
            quarveltest::unsetEnv("QUARVEL_TEST_FAULTS");
        lines.clear();
        const auto t0 = juce::Time::getMillisecondCounter();
        auto reply = AudioWorkerProcess::run(
            request, [this](const juce::String& l) { lines.add(l); }, std::move(shouldStop));
        tookMs = static_cast<int>(juce::Time::getMillisecondCounter() - t0);
        return reply;
    }

    juce::StringArray lines;
    int tookMs = 0;
};
// Everything written to a pipe until its writing end is closed.
std::string readAllAndClose(int fd)
{
    std::string bytes;
    char b[4096];
    ssize_t n;
    while ((n = read(fd, b, sizeof b)) > 0)
        bytes.append(b, static_cast<size_t>(n));
    close(fd);
    return bytes;
}
} // namespace

// Records arrive in pieces of any size; the reader puts them together again.
TEST(AudioWorkerReplyTest, RoundTripInPiecesOfAnySize)
{
    int fds[2];
    ASSERT_TRUE(quarveltest::makePipe(fds));
    std::vector<float> spectrum(16384);
    for (size_t i = 0; i < spectrum.size(); ++i)
        spectrum[i] = 0.001f * static_cast<float>(i) - 3.0f;
    spectrum[5] = -0.0f;
    SMeasuredPower power;
    for (int i = 0; i < SMeasurementGrid::kPowerLines; ++i)
        power.averaged.push_back(1.0 + 0.25 * i);
    power.blocks.assign(3, std::vector<float>(power.averaged.begin(), power.averaged.end()));
    power.blocks[2][7] = 0.0f;
    {
        AudioWorkerReplyWriter writer(fds[1]);
        // The pipe holds 64 KiB; a thread reads while the spectrum is written.
        std::string bytes;
        std::thread drain([&] {
            char b[4096];
            ssize_t n;
            while ((n = read(fds[0], b, sizeof b)) > 0)
                bytes.append(b, static_cast<size_t>(n));
        });
        EXPECT_TRUE(writer.logLine("Kept 10 blocks."));
        EXPECT_TRUE(writer.logLine("two\nlines"));
        EXPECT_TRUE(writer.value(AudioWorkerReply::kBlocks, 63));
        EXPECT_TRUE(writer.value(AudioWorkerReply::kInputDb, -12.25));
        EXPECT_TRUE(writer.spectrum(spectrum));
        EXPECT_TRUE(writer.power(power));
        EXPECT_TRUE(writer.text("host\tJACK Audio Connection Kit\t1"));
        EXPECT_TRUE(writer.text("out\tUSB \xc3\x84udio\t2\t0"));
        EXPECT_TRUE(writer.result(0));
        close(fds[1]);
        drain.join();
        close(fds[0]);

        for (size_t piece : { (size_t) 1, (size_t) 7, (size_t) 4096, bytes.size() })
        {
            SCOPED_TRACE(piece);
            juce::StringArray logged;
            AudioWorkerReplyReader reader([&](const juce::String& l) { logged.add(l); });
            for (size_t at = 0; at < bytes.size(); at += piece)
            {
                ASSERT_FALSE(reader.isComplete()) << "complete before the result code";
                ASSERT_TRUE(reader.feed(bytes.data() + at, std::min(piece, bytes.size() - at)));
            }
            EXPECT_TRUE(reader.isComplete());
            EXPECT_EQ(logged, juce::StringArray({ "Kept 10 blocks.", "two lines" }));
            EXPECT_EQ(reader.reply().resultCode, 0);
            EXPECT_EQ(reader.reply().intValue(AudioWorkerReply::kBlocks), 63);
            EXPECT_EQ(reader.reply().values.at(AudioWorkerReply::kInputDb), -12.25);
            EXPECT_EQ(reader.reply().spectrum, spectrum);
            EXPECT_EQ(reader.reply().power.averaged, power.averaged);
            EXPECT_EQ(reader.reply().power.blocks, power.blocks);
            EXPECT_EQ(reader.reply().texts, std::vector<std::string>({ "host\tJACK Audio Connection Kit\t1",
                                                                       "out\tUSB \xc3\x84udio\t2\t0" }));
        }
    }
}

TEST(AudioWorkerReplyTest, BrokenStreamsAreRefused)
{
    const char* const broken[] = {
        "X what\n",            // unknown record
        "L\n",                 // no text
        "V frequency\n",       // no value
        // named numbers: finite, within range, nothing around them
        "V blocks nan\n",
        "V blocks inf\n",
        "V blocks -inf\n",
        "V blocks 1e300\n",
        "V blocks 4294967297\n",
        "V blocks 2,5\n",
        "V blocks 2.5 \n",
        "V blocks 0x10\n",
        "S -4\n",              // not a count
        "S 99999999999\n",     // far too many values
        "S 16383\n",           // not the spectrum's size
        "S 65536\n",
        "S 16384x\n",
        "P -1\n",              // power: a count of blocks, at most a run's
        "P 65\n",
        "P 1.5\n",
        "R\n",                 // no code
        "R 1-2\n",
        "R 99999999999\n",
        "R -2\n",
        "R 0\nL after the end\n",
        // level records: only what AudioWorkerReplyWriter::inputLevel writes
        "M\n",
        "M \n",
        "M nothing\n",
        "M 0.1 0.2 0.3\n",
        "M 0.1 0.2 0.3 4 5\n",
        "M 0.1 0.2 0.3 4 \n",
        "M 0.1  0.2 0.3 4\n",
        "M 0.1 0.2 0.3 1.5\n",
        "M 0.1 0.2 0.3 x\n",
        "M 0.1 -0.2 0.3 0\n",
        "M 0 0.2 0.3 0\n",
        "M 100 0.2 0.3 0\n",
        "M nan 0.2 0.3 0\n",
        "M 0.1 inf 0.3 0\n",
        "M 0.1 0.2 0.3 -1\n",
        "M 0.1,0.2,0.3,4\n",
        "M 0,1 0,2 0,3 4\n",
        "M 0.1 0.2 0.3 4294967297\n",
    };
    for (const char* text : broken)
    {
        SCOPED_TRACE(text);
        AudioWorkerReplyReader reader(nullptr);
        reader.feed(text, std::strlen(text));
        EXPECT_TRUE(reader.isMalformed());
    }

    // A power record whose values are not finite or are negative, or a second one.
    const size_t lines = static_cast<size_t>(SMeasurementGrid::kPowerLines);
    auto powerRecord = [&](double averaged, float block) {
        std::string bytes = "P 1\n";
        const std::vector<double> a(lines, averaged);
        const std::vector<float> b(lines, block);
        bytes.append(reinterpret_cast<const char*>(a.data()), a.size() * sizeof(double));
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size() * sizeof(float));
        return bytes;
    };
    const std::string badPower[] = {
        powerRecord(std::nan(""), 1.0f),
        powerRecord(1.0, std::numeric_limits<float>::infinity()),
        powerRecord(-1.0, 1.0f),
        powerRecord(1.0, 1.0f) + powerRecord(1.0, 1.0f),
    };
    for (const std::string& bytes : badPower)
    {
        AudioWorkerReplyReader reader(nullptr);
        reader.feed(bytes.data(), bytes.size());
        EXPECT_TRUE(reader.isMalformed());
    }
    AudioWorkerReplyReader sound(nullptr);
    const std::string good = powerRecord(2.0, 3.0f) + "R 0\n";
    EXPECT_TRUE(sound.feed(good.data(), good.size()));
    EXPECT_TRUE(sound.isComplete());
    EXPECT_TRUE(sound.reply().power.IsComplete());
}

// A record that never ends is refused once it is longer than any record can be, however it
// arrives; a long one that does end is read.
TEST(AudioWorkerReplyTest, RecordWithoutItsEndIsCappedNotKept)
{
    const std::string longText(AudioWorkerReplyReader::kMaxLineBytes - 10, 'x');
    for (size_t piece : { (size_t) 1, (size_t) 4096 })
    {
        SCOPED_TRACE(piece);
        juce::StringArray logged;
        AudioWorkerReplyReader reader([&](const juce::String& l) { logged.add(l); });
        const std::string whole = "L " + longText + "\nR 0\n";
        for (size_t at = 0; at < whole.size(); at += piece)
            ASSERT_TRUE(reader.feed(whole.data() + at, std::min(piece, whole.size() - at)));
        EXPECT_TRUE(reader.isComplete());
        ASSERT_EQ(logged.size(), 1);
        EXPECT_EQ(logged[0].length(), (int) longText.size());

        AudioWorkerReplyReader endless(nullptr);
        const std::string chunk(piece, 'y');
        ASSERT_TRUE(endless.feed("T ", 2));
        size_t fed = 2;
        while (endless.feed(chunk.data(), chunk.size()))
        {
            fed += chunk.size();
            ASSERT_LE(fed, AudioWorkerReplyReader::kMaxLineBytes + 2 * chunk.size()) << "no end, and still read";
        }
        EXPECT_TRUE(endless.isMalformed());
        EXPECT_FALSE(endless.isComplete());
    }
}

// JUCE may switch the process to the user's numbers, with a decimal comma: the protocol's
// numbers are written and read the same way all the same.
TEST(AudioWorkerReplyTest, NumbersAreReadTheSameUnderACommaLocale)
{
    // The locale is built into the build folder (see this folder's CMakeLists.txt), so that no
    // system locale needs installing.
   #ifdef _WIN32
    const std::string localeDir = "the system's locales";
    const char* const commaLocale = "German_Germany.1252";
   #else
    const std::string localeDir = std::string(QUARVEL_BINARY_DIR) + "/tests/app/locale";
    quarveltest::setEnv("LOCPATH", localeDir.c_str());
    const char* const commaLocale = "de_DE.UTF-8";
   #endif
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, commaLocale), nullptr)
        << "the comma locale is missing from " << localeDir << " (localedef, package locales)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the test needs a locale with a decimal comma";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the comma locale is not in effect";

    int fds[2];
    ASSERT_TRUE(quarveltest::makePipe(fds));
    InputLevelReading level;
    level.seconds = 0.092879818594104306;
    level.rms = 0.125;
    level.peak = 0.75;
    level.fullScaleSamples = 3;
    {
        AudioWorkerReplyWriter writer(fds[1]);
        EXPECT_TRUE(writer.inputLevel(level));
        EXPECT_TRUE(writer.value(AudioWorkerReply::kInputDb, -12.25));
        EXPECT_TRUE(writer.result(0));
        close(fds[1]);
    }
    const std::string bytes = readAllAndClose(fds[0]);
    EXPECT_EQ(bytes.find(','), std::string::npos) << bytes;

    std::vector<InputLevelReading> heard;
    AudioWorkerReplyReader reader(nullptr, [&](const InputLevelReading& r) { heard.push_back(r); });
    EXPECT_TRUE(reader.feed(bytes.data(), bytes.size())) << bytes;
    EXPECT_TRUE(reader.isComplete());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].seconds, level.seconds);
    EXPECT_EQ(heard[0].rms, level.rms);
    EXPECT_EQ(heard[0].peak, level.peak);
    EXPECT_EQ(heard[0].fullScaleSamples, 3);
    EXPECT_EQ(reader.reply().values.at(AudioWorkerReply::kInputDb), -12.25);

    // A record from a worker in the C locale reads the same, and one with commas is refused.
    AudioWorkerReplyReader plain(nullptr, [&](const InputLevelReading& r) { heard.push_back(r); });
    const std::string record = "M 0.5 0.25 0.75 1\n";
    EXPECT_TRUE(plain.feed(record.data(), record.size()));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].seconds, 0.5);
    EXPECT_EQ(heard[1].rms, 0.25);
    AudioWorkerReplyReader commas(nullptr);
    const std::string local = "M 0,5 0,25 0,75 1\n";
    EXPECT_FALSE(commas.feed(local.data(), local.size()));

    std::setlocale(LC_NUMERIC, before.c_str());
}

// Deadlines compare the time elapsed with their bound: a clock reading past 2^32 ms (49.7 days
// of uptime), where a 32-bit counter wraps to zero, changes nothing.
TEST(DeadlineTest, ElapsedTimeNotSumsAcrossThe32BitWrap)
{
    const std::int64_t wrap = std::int64_t(1) << 32;
    for (const std::int64_t start : { std::int64_t(0), wrap - 100, wrap - 1, wrap, 3 * wrap + 17 })
    {
        SCOPED_TRACE(start);
        const Deadline d(5000, start);
        EXPECT_FALSE(d.passed(start));
        EXPECT_FALSE(d.passed(start + 200));
        EXPECT_FALSE(d.passed(start + 4999));
        EXPECT_TRUE(d.passed(start + 5000));
        EXPECT_TRUE(d.passed(start + 6000));
        EXPECT_EQ(d.elapsedMs(start + 250), 250);
    }
    // The real clock goes on from where it was.
    const auto a = Deadline::nowMs();
    juce::Thread::sleep(20);
    const auto b = Deadline::nowMs();
    EXPECT_GE(b - a, 15);
    EXPECT_LT(b - a, 5000);
    EXPECT_FALSE(Deadline(1000).passed());
    EXPECT_TRUE(Deadline(0).passed());
}

// Level records come through whole wherever the pipe splits them, each passed on at once and in
// order, among the other records.
TEST(AudioWorkerReplyTest, LevelRecordsArePassedOnAsTheyCome)
{
    int fds[2];
    ASSERT_TRUE(quarveltest::makePipe(fds));
    InputLevelReading loud;
    loud.seconds = 0.092879818594104306;
    loud.rms = 0.5;
    loud.peak = 2.5e30;   // a device gone wild: still a level, not a broken stream
    loud.fullScaleSamples = 17;
    InputLevelReading quiet;
    quiet.seconds = 0.1;
    quiet.rms = 1.5e-7;
    quiet.peak = 0.0;
    InputLevelReading none;
    none.inputAvailable = false;
    {
        AudioWorkerReplyWriter writer(fds[1]);
        EXPECT_TRUE(writer.inputLevel(none));
        EXPECT_TRUE(writer.logLine("between"));
        EXPECT_TRUE(writer.inputLevel(loud));
        EXPECT_TRUE(writer.inputLevel(quiet));
        EXPECT_TRUE(writer.result(0));
        close(fds[1]);
    }
    const std::string bytes = readAllAndClose(fds[0]);

    for (size_t piece : { (size_t) 1, (size_t) 5, bytes.size() })
    {
        SCOPED_TRACE(piece);
        juce::StringArray order;
        std::vector<InputLevelReading> heard;
        AudioWorkerReplyReader reader([&](const juce::String& l) { order.add(l); },
                                      [&](const InputLevelReading& r) {
                                          heard.push_back(r);
                                          order.add("level");
                                      });
        for (size_t at = 0; at < bytes.size(); at += piece)
            ASSERT_TRUE(reader.feed(bytes.data() + at, std::min(piece, bytes.size() - at)));
        EXPECT_TRUE(reader.isComplete());
        EXPECT_EQ(order, juce::StringArray({ "level", "between", "level", "level" }));
        ASSERT_EQ(heard.size(), 3u);
        EXPECT_FALSE(heard[0].inputAvailable);
        for (size_t i : { (size_t) 1, (size_t) 2 })
        {
            const auto& sent = i == 1 ? loud : quiet;
            EXPECT_TRUE(heard[i].inputAvailable);
            EXPECT_NEAR(heard[i].seconds, sent.seconds, 1e-9 * sent.seconds);
            EXPECT_NEAR(heard[i].rms, sent.rms, 1e-8 * sent.rms);
            EXPECT_EQ(heard[i].peak, sent.peak);
            EXPECT_EQ(heard[i].fullScaleSamples, sent.fullScaleSamples);
        }
    }
}

TEST(AudioWorkerRequestTest, CommandLineRoundTripAndBadOnesRefused)
{
    AudioWorkerRequest sent = measurement(1234);
    sent.channel = 2;
    sent.blocks = 10;
    sent.parentPid = 4321;
    sent.meterInput = true;
    sent.task = AudioWorkerRequest::Task::CheckLevel;
    // Whatever a device may be called: spaces, signs that mean something on a command line,
    // letters beyond ASCII.
    sent.route.hostApi = "JACK Audio Connection Kit";
    sent.route.outputDevice = "Mikrofon (Realtek\xc2\xae) = 100% \"laut\"\t\xe2\x80\x94 hw:0,0";
    sent.route.inputDevice = "";
    sent.route.leftOutput = 7;
    sent.route.rightOutput = 3;
    sent.route.inputChannel = 12;
    std::vector<std::string> args { "program" };
    for (const auto& a : sent.toArguments())
        args.push_back(a.toStdString());
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());

    AudioWorkerRequest got;
    ASSERT_TRUE(AudioWorkerRequest::fromArguments((int) argv.size(), argv.data(), got));
    EXPECT_EQ(got.channel, 2);
    EXPECT_EQ(got.durationMs, 1234);
    EXPECT_FALSE(got.playOnly);
    EXPECT_EQ(got.blocks, 10);
    EXPECT_EQ(got.parentPid, 4321);
    EXPECT_TRUE(got.meterInput);
    EXPECT_EQ(got.task, AudioWorkerRequest::Task::CheckLevel);
    EXPECT_TRUE(got.route == sent.route) << got.route.outputDevice;
    for (const auto& a : sent.toArguments())
        EXPECT_TRUE(a.containsOnly(" !#&'()+,-./0123456789:;=@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz%"))
            << a << ": not plain ASCII on the command line";

    // Only a noise run can be held: a measurement asking for it is measured like any other.
    for (const bool playOnly : { true, false })
    {
        AudioWorkerRequest held;
        held.playOnly = playOnly;
        held.keepPlaying = true;
        held.parentPid = 1;
        std::vector<std::string> heldArgs { "program" };
        for (const auto& a : held.toArguments())
            heldArgs.push_back(a.toStdString());
        std::vector<const char*> heldArgv;
        for (const auto& a : heldArgs)
            heldArgv.push_back(a.c_str());
        AudioWorkerRequest back;
        ASSERT_TRUE(AudioWorkerRequest::fromArguments((int) heldArgv.size(), heldArgv.data(), back));
        EXPECT_EQ(back.keepPlaying, playOnly);
        EXPECT_FALSE(got.keepPlaying);
    }

    // A request with every default still says so, field for field.
    {
        std::vector<std::string> plain { "program" };
        for (const auto& a : AudioWorkerRequest().toArguments())
            plain.push_back(a.toStdString());
        std::vector<const char*> plainArgv;
        for (const auto& a : plain)
            plainArgv.push_back(a.c_str());
        plainArgv[6] = "parent=1";
        AudioWorkerRequest defaults;
        ASSERT_TRUE(AudioWorkerRequest::fromArguments((int) plainArgv.size(), plainArgv.data(), defaults));
        EXPECT_EQ(defaults.task, AudioWorkerRequest::Task::Run);
        EXPECT_TRUE(defaults.route.IsDefault());
    }

    for (size_t drop = 1; drop < argv.size(); ++drop)
    {
        auto fewer = argv;
        fewer.erase(fewer.begin() + (long) drop);
        EXPECT_FALSE(AudioWorkerRequest::fromArguments((int) fewer.size(), fewer.data(), got)) << "without " << argv[drop];
    }
    for (const char* bad : { "channel=4", "channel=x", "durationMs=0", "blocks=", "playOnly=2", "meter=2", "keep=2", "colour=3",
                             "task=dance", "task=", "left=0", "right=257", "mic=-1", "mic=1.5", "output=%G1",
                             "output=%4", "output=a=b", "output=%00", "output=%FF%FE", "input=\xc3\x84",
                             "host=tab\there", "channel" })
    {
        // In place of the argument with the same key (an unknown key comes on top), so that
        // nothing but the value is wrong.
        auto changed = argv;
        const std::string text(bad);
        const std::string key = text.substr(0, text.find('=')) + "=";
        bool replaced = false;
        for (size_t i = 2; i < changed.size(); ++i)
            if (std::strncmp(changed[i], key.c_str(), key.size()) == 0)
            {
                changed[i] = bad;
                replaced = true;
            }
        if (! replaced)
            changed.push_back(bad);
        EXPECT_FALSE(AudioWorkerRequest::fromArguments((int) changed.size(), changed.data(), got)) << bad;
    }
    {
        // The same speaker channel twice, and a key given twice.
        auto changed = argv;
        for (auto& a : changed)
            if (std::strncmp(a, "left=", 5) == 0)
                a = "left=3";
        EXPECT_FALSE(AudioWorkerRequest::fromArguments((int) changed.size(), changed.data(), got)) << "left = right";
        auto twice = argv;
        twice.push_back(argv[2]);
        EXPECT_FALSE(AudioWorkerRequest::fromArguments((int) twice.size(), twice.data(), got)) << "key twice";
    }
}

// The driver really runs in the worker: without a server it fails with its own code 1, names its
// cause (no device) and kept no block, and the worker is gone when the call returns.
TEST_F(AudioWorkerTest, DriverRunsInTheWorker)
{
    for (bool playOnly : { false, true })
    {
        SCOPED_TRACE(playOnly ? "noise run" : "measurement");
        auto request = measurement();
        request.playOnly = playOnly;
        const auto reply = run(request);
        EXPECT_EQ(reply.resultCode, CMeasureAudio::kAudioFailed) << lines.joinIntoString("|");
        EXPECT_TRUE(reply.answered);
        EXPECT_TRUE(reply.spectrum.empty());
        EXPECT_EQ(reply.deviceProblem(), EDeviceProblem::eMissing) << lines.joinIntoString("|");
        EXPECT_EQ(reply.values.count(AudioWorkerReply::kProblem), 1u);
        ASSERT_EQ(reply.values.count(AudioWorkerReply::kBlocks), 1u);
        EXPECT_EQ(reply.intValue(AudioWorkerReply::kBlocks), 0);
        EXPECT_TRUE(lines.isEmpty()) << lines.joinIntoString("|");
        EXPECT_LT(tookMs, 5000);
        EXPECT_TRUE(quarveltest::audioWorkerChildren().empty());
    }
}

// Chosen devices travel to the worker: one that is not there fails the run as "no device" and
// the log names it. The list request answers with lines the program can read, even with no
// sound server at all.
TEST_F(AudioWorkerTest, ChosenDevicesReachTheWorker)
{
    auto request = measurement();
    request.route.outputDevice = "Studio Monitors \xe2\x80\x94 USB";
    request.route.inputDevice = "Measurement Mic";
    const auto reply = run(request);
    EXPECT_EQ(reply.resultCode, CMeasureAudio::kAudioFailed);
    EXPECT_EQ(reply.deviceProblem(), EDeviceProblem::eMissing);
    EXPECT_EQ(lines.size(), 1) << lines.joinIntoString("|");
    EXPECT_TRUE(lines[0].contains(juce::String::fromUTF8("\"Studio Monitors \xe2\x80\x94 USB\""))) << lines[0];

    AudioWorkerRequest list;
    list.task = AudioWorkerRequest::Task::ListDevices;
    list.durationMs = 1;
    const auto listed = run(list);
    EXPECT_EQ(listed.resultCode, 0) << lines.joinIntoString("|");
    CAudioDeviceList devices;
    EXPECT_TRUE(CAudioDeviceList::FromLines(listed.texts, devices));
    EXPECT_TRUE(quarveltest::audioWorkerChildren().empty());
}

// A worker that dies, hangs, is stopped, throws or sends a broken reply gives no driver code and
// says so in a line of its own, and never outlives the call; one that is only slow because it
// computes is given its time.
TEST_F(AudioWorkerTest, EveryWayAWorkerGoesWrong)
{
    struct Case
    {
        const char* what;
        const char* faults;
        bool stopAfter300Ms;
        int code;
        const char* line;
        int minMs, maxMs;
    };
    const int bound = measurement(1).boundMs();
    const int none = AudioWorkerReply::kNoDriverCode;
    const char* const broken = "The audio process sent a broken reply; stopped it.";
   #ifdef _WIN32
    const char* const aborted = "The audio process ended abnormally (exit code 3)."; // the C runtime's abort
   #else
    const char* const aborted = "The audio process ended abnormally (signal 6).";
   #endif
    const Case cases[] = {
        { "aborts", "worker-aborts", false, none, aborted, 0, 5000 },
        { "hangs", "worker-hangs", false, none, "The audio process did not finish in time; stopped it.", bound, bound + 4000 },
        { "is stopped", "worker-hangs", true, none, "Stopped the audio process.", 250, 1500 },
        { "sends a record without its end", "worker-endless-record", false, none, broken, 0, 4000 },
        { "sends a number out of range", "worker-huge-value", false, none, broken, 0, 4000 },
        { "throws", "worker-throws", false, none, "Caught an exception running the test!", 0, 4000 },
        { "computes past its bound", "worker-computes-long", false, 1, nullptr, bound + 1500, bound + 8000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (std::strcmp(c.faults, "worker-computes-long") == 0 && quarveltest::underWine())
        {
            // Wine reports no processor time for another process (GetProcessTimes gives zero),
            // so there a computing worker looks hung. Windows itself reports it.
            std::printf("Not checked under wine: a worker that %s.\n", c.what);
            continue;
        }
        const auto t0 = juce::Time::getMillisecondCounter();
        std::function<bool()> stop;
        if (c.stopAfter300Ms)
            stop = [t0] { return juce::Time::getMillisecondCounter() - t0 > 300; };
        const auto reply = run(measurement(1), c.faults, stop);
        EXPECT_EQ(reply.resultCode, c.code) << lines.joinIntoString("|");
        // A worker that caught the exception still answers, with no driver code.
        const bool answers = c.line == nullptr || std::strcmp(c.faults, "worker-throws") == 0;
        EXPECT_EQ(reply.answered, answers) << "only the worker that got to answer says so";
        if (c.line != nullptr)
            EXPECT_EQ(lines, juce::StringArray(c.line));
        else
            EXPECT_TRUE(lines.isEmpty()) << lines.joinIntoString("|");
        EXPECT_GE(tookMs, c.minMs);
        // Wine reports processor time of another process unreliably (none for a busy one; in
        // full test runs, some for a hung one, seen at 13 and 20 s): there a hung worker can
        // look busy and is given time up to the run's cap, never longer.
        const bool hangsUnderWine = std::strcmp(c.faults, "worker-hangs") == 0 && ! c.stopAfter300Ms && quarveltest::underWine();
        EXPECT_LE(tookMs, hangsUnderWine ? measurement(1).capMs() + 4000 : c.maxMs);
        EXPECT_TRUE(quarveltest::audioWorkerChildren().empty()) << "a worker outlived its run";
    }
}
