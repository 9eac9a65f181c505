#include "audio/AudioWorkerProcess.h"

#include "audio/AudioWorkerHost.h"
#include "MeasureAudio.h"

#if JUCE_WINDOWS

// No worker processes here: the driver call runs on the calling thread, as it once did
// everywhere, and a lost stream's driver is kept for good.
AudioWorkerReply AudioWorkerProcess::run(const AudioWorkerRequest& request, const LineSink& onLogLine,
                                         const StopCheck&, const LevelSink& onLevel)
{
    std::unique_ptr<CMeasureAudio> driver;
    auto reply = AudioWorkerHost::callDriver(request, [&](const juce::String& l) { if (onLogLine) onLogLine(l); }, driver,
                                             onLevel);
    if (driver != nullptr && driver->StreamLost())
        CMeasureAudio::KeepForever(std::move(driver));
    return reply;
}

AudioWorkerReply AudioWorkerProcess::runHeld(const AudioWorkerRequest& request, const LineSink& onLogLine,
                                             const StopCheck& shouldStop, const LevelSink& onLevel, HeldNoiseWorker&)
{
    return run(request, onLogLine, shouldStop, onLevel);
}

#else

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audio/AudioWorkerReplyReader.h"
#include "audio/Deadline.h"

extern char** environ;

namespace
{
constexpr int kPollMs = 20;
// Past its bound a worker gets more time only while it keeps computing (the analysis on a slow
// or sanitizer build): at least this much processor time per second. One waiting on a sound
// server that hangs uses next to none.
constexpr int kBusyWindowMs = 1000;
constexpr double kBusyShare = 0.02;
// After its reply a worker only tears its driver down.
constexpr int kExitGraceMs = 2000;
// A killed process is normally reaped at once; one stuck in the kernel is left as it is.
constexpr int kReapMs = 2000;

struct Fd
{
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// Both ends close on exec and lie above the three standard descriptors and the reply's
// descriptor 3, so the file actions below never clobber one another.
bool makePipe(Fd& readEnd, Fd& writeEnd)
{
    int fds[2];
   #if JUCE_LINUX
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
   #else
    if (::pipe(fds) != 0)
        return false;
   #endif
    for (int i = 0; i < 2; ++i)
    {
        const int moved = fds[i] < 4 ? ::fcntl(fds[i], F_DUPFD_CLOEXEC, 4) : fds[i];
        if (moved != fds[i])
            ::close(fds[i]);
        fds[i] = moved;
        if (moved >= 0)
            ::fcntl(moved, F_SETFD, FD_CLOEXEC);
    }
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
    return readEnd.fd >= 0 && writeEnd.fd >= 0;
}

// Waits, bounded, for the worker to end; true with its status once it has been reaped.
bool reap(pid_t pid, int waitMs, int& status)
{
    const Deadline end(waitMs);
    for (;;)
    {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r < 0 && errno != EINTR)
        {
            status = 0; // reaped elsewhere: nothing more to know
            return true;
        }
        if (end.passed())
            return false;
        juce::Thread::sleep(5);
    }
}

pid_t spawnWorker(const AudioWorkerRequest& request, int lifelineRead, int replyWrite)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);

    // Standard input is the lifeline (the worker ends when it reads end-of-file), descriptor 3
    // the reply; standard output and error are the program's.
    posix_spawn_file_actions_adddup2(&actions, lifelineRead, 0);
    posix_spawn_file_actions_adddup2(&actions, replyWrite, 3);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
#endif

    // A clean signal state whatever the spawning thread had blocked or ignored.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : { SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP })
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

   #if JUCE_LINUX
    // The running program's own file, even if it has been replaced on disk since.
    const std::string self = "/proc/self/exe";
   #else
    const std::string self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
   #endif
    std::vector<std::string> args { self };
    for (const auto& a : request.toArguments())
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (::posix_spawn(&pid, self.c_str(), &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;

    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Processor time the process has used so far, in seconds; negative if unknown.
double cpuSeconds(pid_t pid)
{
   #if ! JUCE_LINUX
    juce::ignoreUnused(pid);
    return -1.0;
   #else
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return -1.0;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // Fields after the command name, which may hold spaces and ')': state is field 3.
    const char* p = std::strrchr(text, ')');
    if (p == nullptr)
        return -1.0;
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1.0;
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
   #endif
}

// One wait of at most kPollMs for the worker's reply, and what it brought: nothing yet, `n` bytes
// in `buffer`, the end of the reply, or a failure of the pipe itself.
enum class Waited { Nothing, Data, Ended, Failed };

Waited waitForReply(int fd, char* buffer, size_t size, ssize_t& n)
{
    pollfd p { fd, POLLIN, 0 };
    const int ready = ::poll(&p, 1, kPollMs);
    if (ready < 0 && errno != EINTR)
        return Waited::Failed;
    if (ready <= 0)
        return Waited::Nothing;
    n = ::read(fd, buffer, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return Waited::Nothing;
    return n <= 0 ? Waited::Ended : Waited::Data;
}

juce::String describeEnd(int status)
{
    if (WIFSIGNALED(status))
        return "signal " + juce::String(WTERMSIG(status));
    if (WIFEXITED(status))
        return "exit code " + juce::String(WEXITSTATUS(status));
    return "unknown status";
}
} // namespace

AudioWorkerReply AudioWorkerProcess::run(const AudioWorkerRequest& requestIn, const LineSink& onLogLine,
                                         const StopCheck& shouldStop, const LevelSink& onLevel)
{
    auto log = [&](const juce::String& line) {
        if (onLogLine)
            onLogLine(line);
    };

    AudioWorkerRequest request = requestIn;
    request.parentPid = static_cast<int>(::getpid());

    Fd lifelineRead, lifelineWrite, replyRead, replyWrite;
    if (! makePipe(lifelineRead, lifelineWrite) || ! makePipe(replyRead, replyWrite))
    {
        log("Could not start the audio process.");
        return {};
    }

    const pid_t pid = spawnWorker(request, lifelineRead.fd, replyWrite.fd);
    lifelineRead.reset();
    replyWrite.reset();
    if (pid <= 0)
    {
        log("Could not start the audio process.");
        return {};
    }

    AudioWorkerReplyReader reader(onLogLine, onLevel);
    const auto started = Deadline::nowMs();
    const Deadline bound(request.boundMs(), started);
    const Deadline cap(request.capMs(), started);
    Deadline window = bound; // the busy window past the bound
    double windowCpu = -1.0;
    enum class End { Closed, Answered, Stopped, TimedOut, Broken } end = End::Closed;

    for (;;)
    {
        if (shouldStop && shouldStop())
        {
            end = End::Stopped;
            break;
        }
        const auto t = Deadline::nowMs();
        if (cap.passed(t))
        {
            end = End::TimedOut;
            break;
        }
        if (bound.passed(t) && window.passed(t))
        {
            // Past the bound: one more window for a worker that is busy computing (where its
            // processor time cannot be read, none).
            const double cpu = cpuSeconds(pid);
            if (cpu < 0.0 || (windowCpu >= 0.0 && cpu - windowCpu < kBusyShare * kBusyWindowMs / 1000.0))
            {
                end = End::TimedOut;
                break;
            }
            windowCpu = cpu;
            window = Deadline(kBusyWindowMs, t);
        }

        char buffer[65536];
        ssize_t n = 0;
        const Waited waited = waitForReply(replyRead.fd, buffer, sizeof buffer, n);
        if (waited == Waited::Failed)
        {
            end = End::Broken;
            break;
        }
        if (waited == Waited::Nothing)
            continue;
        if (waited == Waited::Ended)
        {
            end = reader.isComplete() ? End::Answered : End::Closed;
            break;
        }
        if (! reader.feed(buffer, static_cast<size_t>(n)))
        {
            end = End::Broken;
            break;
        }
        if (reader.isComplete())
        {
            end = End::Answered;
            break;
        }
    }

    replyRead.reset();

    // A worker that has answered tears its driver down and ends; closing the lifeline before
    // that would cut the teardown short.
    int status = 0;
    bool reaped = false;
    if (end == End::Answered || end == End::Closed)
        reaped = reap(pid, kExitGraceMs, status);
    lifelineWrite.reset();
    if (! reaped)
    {
        ::kill(pid, SIGKILL);
        reaped = reap(pid, kReapMs, status);
    }

    switch (end)
    {
        case End::Answered:
            return reader.reply(); // the driver's teardown is no part of the run's outcome
        case End::Stopped:
            log("Stopped the audio process.");
            break;
        case End::TimedOut:
            log("The audio process did not finish in time; stopped it.");
            break;
        case End::Broken:
            log("The audio process sent a broken reply; stopped it.");
            break;
        case End::Closed:
            log("The audio process ended abnormally (" + (reaped ? describeEnd(status) : juce::String("no status")) + ").");
            break;
    }
    return {};
}

namespace
{
// A held worker's lifeline is a socket, so that telling a worker that has gone costs an error,
// not a SIGPIPE (see HeldNoiseWorker::ask). Its ends lie where makePipe puts a pipe's.
bool makeLifelineSocket(Fd& readEnd, Fd& writeEnd)
{
    int fds[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    for (int i = 0; i < 2; ++i)
    {
        const int moved = ::fcntl(fds[i], F_DUPFD_CLOEXEC, 4);
        ::close(fds[i]);
        fds[i] = moved;
    }
    readEnd.fd = fds[0];
    writeEnd.fd = fds[1];
   #ifdef SO_NOSIGPIPE
    const int on = 1;
    if (writeEnd.fd >= 0)
        ::setsockopt(writeEnd.fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
   #endif
    return readEnd.fd >= 0 && writeEnd.fd >= 0;
}
} // namespace

AudioWorkerReply AudioWorkerProcess::runHeld(const AudioWorkerRequest& requestIn, const LineSink& onLogLine,
                                             const StopCheck& shouldStop, const LevelSink& onLevel,
                                             HeldNoiseWorker& held)
{
    auto log = [&](const juce::String& line) {
        if (onLogLine)
            onLogLine(line);
    };

    const std::lock_guard<std::mutex> guard(held.lock);

    // One that was let go, or cannot be told of this run, has stopped or is stopping its noise.
    if (held.pid > 0 && (held.lettingGo || ! held.ask(HeldNoiseWorker::kMoreNoise)))
        held.endLocked(HeldNoiseWorker::kEndGraceMs);
    else if (held.pid > 0)
        ++held.runs;
    held.onLogLine = onLogLine;
    held.onLevel = onLevel;

    if (held.pid <= 0)
    {
        AudioWorkerRequest request = requestIn;
        request.parentPid = static_cast<int>(::getpid());
        request.keepPlaying = true;

        Fd lifelineRead, lifelineWrite, replyRead, replyWrite;
        const pid_t pid = makeLifelineSocket(lifelineRead, lifelineWrite) && makePipe(replyRead, replyWrite)
                              ? spawnWorker(request, lifelineRead.fd, replyWrite.fd)
                              : -1;
        if (pid <= 0)
        {
            log("Could not start the audio process.");
            return {};
        }
        held.pid = pid;
        held.lifeline = std::exchange(lifelineWrite.fd, -1);
        held.replyFd = std::exchange(replyRead.fd, -1);
        held.runs = 1;
        held.lettingGo = false;
        held.reader = std::make_unique<AudioWorkerReplyReader>(
            [&held](const juce::String& line) {
                if (held.onLogLine)
                    held.onLogLine(line);
                else
                    juce::Logger::writeToLog(line);
            },
            [&held](const InputLevelReading& reading) {
                if (held.onLevel)
                    held.onLevel(reading);
            });
    }

    const int thisRun = held.runs;
    const Deadline bound(requestIn.boundMs());
    enum class End { Played, Closed, Answered, Stopped, TimedOut, Broken } end = End::Played;
    for (;;)
    {
        if (shouldStop && shouldStop())
        {
            end = End::Stopped;
            break;
        }
        if (bound.passed())
        {
            end = End::TimedOut;
            break;
        }
        char buffer[65536];
        ssize_t n = 0;
        const Waited waited = waitForReply(held.replyFd, buffer, sizeof buffer, n);
        if (waited == Waited::Failed)
        {
            end = End::Broken;
            break;
        }
        if (waited == Waited::Nothing)
            continue;
        if (waited == Waited::Ended)
        {
            end = End::Closed;
            break;
        }
        if (! held.reader->feed(buffer, static_cast<size_t>(n)))
        {
            end = End::Broken;
            break;
        }
        // Its stream has ended: a fault, or one nobody stopped for a very long time.
        if (held.reader->isComplete())
        {
            end = End::Answered;
            break;
        }
        if (held.reader->reply().intValue(AudioWorkerReply::kSegments) >= thisRun)
            break;
    }

    if (end == End::Played)
    {
        held.onLogLine = nullptr;
        held.onLevel = nullptr;
        AudioWorkerReply played;
        played.resultCode = 0;
        played.answered = true;
        played.values = held.reader->reply().values;
        return played;
    }

    const AudioWorkerReply answer = held.reader->reply();
    // A worker that has answered tears its driver down and ends; any other is killed.
    held.lettingGo = true;
    const int status = held.endLocked(end == End::Answered ? kExitGraceMs : 0);
    switch (end)
    {
        case End::Answered:
            return answer;
        case End::Stopped:
            log("Stopped the audio process.");
            break;
        case End::TimedOut:
            log("The audio process did not finish in time; stopped it.");
            break;
        case End::Broken:
            log("The audio process sent a broken reply; stopped it.");
            break;
        case End::Closed:
            log("The audio process ended abnormally (" + (status >= 0 ? describeEnd(status) : juce::String("no status")) + ").");
            break;
        case End::Played:
            break;
    }
    return {};
}

#endif
