// The soak run: many measurements and noise runs back to back through the audio engine in one
// process, against the sound server the environment names (tests/soak/soak.sh starts the
// loopback rig). Every run must succeed, and the process's resident memory, threads and file
// descriptors must come back to where they were after the first run.
//
//   quarvel_soak [--measurements N] [--noise-runs N] [--rss-slack-kib K]
//
// Prints one line of figures per run and a summary to standard error; exits with 0 when every
// check held. The driver's own capture lines go to standard output.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "audio/AudioWorkerHost.h"
#include "audio/QuarvelAudioEngine.h"

namespace
{
struct Figures
{
    long rssKiB = 0;
    int threads = 0;
    int fds = 0;
};

int countEntries(const char* folder)
{
    int n = 0;
    if (DIR* d = opendir(folder))
    {
        while (const dirent* e = readdir(d))
            n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 ? 1 : 0;
        closedir(d);
    }
    return n;
}

long rssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

Figures now()
{
    Figures f;
    f.rssKiB = rssKiB();
    f.threads = countEntries("/proc/self/task");
    f.fds = countEntries("/proc/self/fd");
    return f;
}

/** Keeps the engine's log lines out of the way; counts the failures they report. */
class QuietLogger : public juce::Logger
{
public:
    int exceptions = 0;

protected:
    void logMessage(const juce::String& message) override
    {
        if (message.startsWith("Caught an exception"))
            ++exceptions;
    }
};

class Runner : public juce::ActionListener
{
public:
    void actionListenerCallback(const juce::String& message) override
    {
        if (message == QuarvelAudioEngine::sFinishAudio)
            ++finishes;
        else
            ++starts;
    }

    // Starts one run and dispatches messages until its "finishMeasure" has come.
    bool runOnce(bool measurement, int timeoutMs, juce::uint32& tookMs)
    {
        auto* engine = QuarvelAudioEngine::getInstance();
        const int before = finishes;
        const auto t0 = juce::Time::getMillisecondCounter();
        if (measurement)
            engine->startTests(QuarvelAudioEngine::Left);
        else
            engine->startLevelTests();
        while (finishes == before)
        {
            if (juce::Time::getMillisecondCounter() - t0 > (juce::uint32) timeoutMs)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
        tookMs = juce::Time::getMillisecondCounter() - t0;
        return true;
    }

    int starts = 0;
    int finishes = 0;
};

// The worker's own thread ends just after its last message: give it a moment.
Figures settled(const Figures& target)
{
    Figures f = now();
    for (int i = 0; i < 100 && (f.threads > target.threads || f.fds > target.fds); ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        f = now();
    }
    return f;
}

int intArg(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}
} // namespace

int main(int argc, char** argv)
{
    // Every run starts this program again as its audio worker.
    if (AudioWorkerHost::isWorkerCommandLine(argc, argv))
        return AudioWorkerHost::run(argc, argv);

    const int measurements = intArg(argc, argv, "--measurements", 30);
    const int noiseRuns = intArg(argc, argv, "--noise-runs", 30);
    const long rssSlackKiB = intArg(argc, argv, "--rss-slack-kib", 4096);

    // Without an application factory JUCE would not install its X error handlers; no window is
    // opened here, but the message manager is the GUI one the engine runs with.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    QuietLogger logger;
    juce::Logger::setCurrentLogger(&logger);

    Runner runner;
    QuarvelAudioEngine::getInstance()->addActionListener(&runner);

    const Figures start = now();
    std::fprintf(stderr, "soak: %d measurements, then %d noise runs; at start rss %ld KiB, %d threads, %d fds\n",
                 measurements, noiseRuns, start.rssKiB, start.threads, start.fds);
    std::fprintf(stderr, "%-4s %-12s %8s %10s %8s %4s\n", "run", "kind", "ms", "rss_kib", "threads", "fds");

    Figures baseline;
    Figures peak;
    int failures = 0;
    int run = 0;
    const auto soakStart = juce::Time::getMillisecondCounter();
    for (int i = 0; i < measurements + noiseRuns; ++i)
    {
        const bool measurement = i < measurements;
        juce::uint32 took = 0;
        ++run;
        if (! runner.runOnce(measurement, 120000, took))
        {
            std::fprintf(stderr, "soak: run %d (%s) did not end within 120 s\n", run, measurement ? "measurement" : "noise");
            ++failures;
            break;
        }
        bool ok = true;
        if (measurement && ! QuarvelAudioEngine::getInstance()->hasValidTestResults())
        {
            std::fprintf(stderr, "soak: measurement %d failed\n", run);
            ok = false;
        }
        const Figures f = run == 1 ? settled(start) : settled(baseline);
        if (run == 1)
            baseline = f;
        peak.rssKiB = std::max(peak.rssKiB, f.rssKiB);
        peak.threads = std::max(peak.threads, f.threads);
        peak.fds = std::max(peak.fds, f.fds);
        if (run > 1 && (f.threads != baseline.threads || f.fds != baseline.fds))
        {
            std::fprintf(stderr, "soak: after run %d: %d threads, %d fds; after the first run %d and %d\n", run,
                         f.threads, f.fds, baseline.threads, baseline.fds);
            ok = false;
        }
        std::fprintf(stderr, "%-4d %-12s %8u %10ld %8d %4d%s\n", run, measurement ? "measurement" : "noise", took,
                     f.rssKiB, f.threads, f.fds, ok ? "" : "  FAILED");
        failures += ok ? 0 : 1;
    }
    const auto soakMs = juce::Time::getMillisecondCounter() - soakStart;

    QuarvelAudioEngine::getInstance()->removeActionListener(&runner);
    QuarvelAudioEngine::quit();
    const Figures end = settled(baseline);
    juce::Logger::setCurrentLogger(nullptr);

    const long growth = end.rssKiB - baseline.rssKiB;
    if (growth > rssSlackKiB)
    {
        std::fprintf(stderr, "soak: resident memory grew by %ld KiB after the first run (allowed %ld)\n", growth,
                     rssSlackKiB);
        ++failures;
    }
    if (end.threads != baseline.threads || end.fds != baseline.fds)
    {
        std::fprintf(stderr, "soak: at the end %d threads, %d fds; after the first run %d and %d\n", end.threads,
                     end.fds, baseline.threads, baseline.fds);
        ++failures;
    }
    if (logger.exceptions > 0 || runner.finishes != run)
    {
        std::fprintf(stderr, "soak: %d exceptions logged, %d ends for %d runs\n", logger.exceptions, runner.finishes, run);
        ++failures;
    }

    std::fprintf(stderr,
                 "soak: %d runs in %.1f s; rss %ld KiB at start, %ld after the first run, %ld at most, %ld at the end "
                 "(%+ld); threads %d / %d / %d / %d; fds %d / %d / %d / %d (start / after the first run / most / end)\n",
                 run, soakMs / 1000.0, start.rssKiB, baseline.rssKiB, peak.rssKiB, end.rssKiB, growth, start.threads,
                 baseline.threads, peak.threads, end.threads, start.fds, baseline.fds, peak.fds, end.fds);
    std::fprintf(stderr, "soak: %s\n", failures == 0 ? "PASS" : "FAIL");
    return failures == 0 ? 0 : 1;
}
