// Helpers of the fault tests: the wizard's state machine walked to a screen, and a private
// loopback sound server that a test may take away and bring back without disturbing the shared
// one of the test run.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/types.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include "EngineTestSupport.h"
#include "MessageLoop.h"
#include "audio/QuarvelAudioEngine.h"
#include "app/QuarvelStateMachine.h"

namespace quarveltest
{
inline std::string envOr(const char* name, const std::string& fallback = {})
{
    const char* v = std::getenv(name);
    return v != nullptr ? v : fallback;
}

/** Points the audio library of this process at a JACK server that does not exist. */
inline void useNoSoundServer()
{
    setEnv("JACK_DEFAULT_SERVER", "quarvel-fault-test-no-server");
    setEnv("JACK_NO_START_SERVER", "1");
}

#ifndef _WIN32 // the loopback rig is Linux's
/** A loopback sound server of the test's own (scripts/rig.sh in a state folder of the build
    tree). The folder is always the same for one test binary, so a server that a crashed run
    left behind is found and stopped by the next one, and the JACK server slot it held is reused. */
class PrivateRig
{
public:
    explicit PrivateRig(const std::string& name)
        : dir(std::string(QUARVEL_BINARY_DIR) + "/tests/app/" + name)
    {
    }

    ~PrivateRig()
    {
        // A server taken away by a signal may keep its entry in JACK's small table of servers
        // (always after SIGKILL, now and then after SIGTERM) until a server of the same name
        // starts again: start one and stop it properly.
        if (killed)
            start();
        stop();
    }

    /** Whether this machine can run a rig: the JACK server and our loop client are there. */
    static bool available()
    {
        return std::system("command -v jackd >/dev/null 2>&1") == 0
               && juce::File(std::string(QUARVEL_BINARY_DIR) + "/tests/rig/loopcard").existsAsFile();
    }

    /** Starts the server and the loop client; `args` are extra rig.sh start options. */
    bool start(const std::string& args = {})
    {
        // JACK takes a stopped server's name for a running one until its zombie is reaped.
        if (killedPid > 0)
            pumpUntil([this] { return ! juce::File("/proc/" + juce::String(killedPid)).exists(); }, 30000);
        run("stop", "");
        const bool started = run("start", "--loopcard '" + std::string(QUARVEL_BINARY_DIR) + "/tests/rig/loopcard' " + args);
        if (started)
        {
            killed = false;
            killedPid = -1;
        }
        return started;
    }

    bool stop() { return run("stop", ""); }

    bool setMicrophone(bool on) { return run("mic", on ? "on" : "off"); }

    /** Makes the audio library of this process use this server from the next run on. */
    void use() const
    {
        setenv("JACK_DEFAULT_SERVER", readLine(dir + "/server").c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        // ALSA's jack plugin, if installed, must not take over the default device.
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    }

    /** Takes the server away with `sig` (SIGKILL: it crashes, SIGTERM: it quits) and waits,
        bounded, until it is gone. The loop client is left to stop() or the next start(). */
    bool killServer(int sig)
    {
        const pid_t pid = pidOf("jackd");
        if (pid <= 0 || ::kill(pid, sig) != 0)
            return false;
        killed = true;
        killedPid = pid;
        return pumpUntil([pid] { return processGone(pid); }, 10000);
    }

    /** Sends `sig` to the server and nothing more (SIGSTOP freezes it, SIGCONT wakes it). */
    bool signalServer(int sig) const
    {
        const pid_t pid = pidOf("jackd");
        return pid > 0 && ::kill(pid, sig) == 0;
    }

    const std::string& folder() const { return dir; }

private:
    bool run(const std::string& command, const std::string& args) const
    {
        const std::string cmd = "'" + std::string(QUARVEL_SOURCE_DIR) + "/scripts/rig.sh' " + command + " '" + dir
                                + "' " + args + " >>'" + dir + ".log' 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    pid_t pidOf(const std::string& what) const
    {
        const std::string line = readLine(dir + "/" + what + ".pid");
        return line.empty() ? -1 : (pid_t) std::atoi(line.c_str());
    }

    static std::string readLine(const std::string& path)
    {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        return line;
    }

    std::string dir;
    bool killed = false;
    pid_t killedPid = -1;
};
#endif

/** The wizard's state machine with its real screens, walked forward to a screen. Quitting is
    only counted. */
class WizardFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        machine = std::make_unique<QuarvelStateMachine>();
        machine->setQuitFunction([] {});
    }

    void TearDown() override
    {
        // A run still going must not call back into a deleted machine.
        auto* engine = QuarvelAudioEngine::getInstance();
        engine->removeActionListener(machine.get());
        engine->removeLevelListener(machine.get());
        pumpUntil([engine] { return ! engine->isTesting() && ! engine->isLevelTesting(); }, 30000);
        QuarvelAudioEngine::quit();
        machine.reset();
    }

    void goTo(int target)
    {
        while (machine->getState() < target)
            machine->handleStateAction(Next);
        ASSERT_EQ(machine->getState(), target);
    }

    std::unique_ptr<QuarvelStateMachine> machine;
};
} // namespace quarveltest
