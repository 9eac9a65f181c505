#include "audio/WorkerChild.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "audio/Deadline.h"

namespace
{
// A killed process is normally collected at once; one stuck in the kernel is left as it is.
constexpr int kCollectMs = 2000;
} // namespace

#if JUCE_WINDOWS

#include <windows.h>

namespace
{
// Anonymous pipes cannot be waited on: their fill is looked at this often instead.
constexpr DWORD kPeekStepMs = 2;
constexpr DWORD kPipeBytes = 65536;

struct OwnedHandle
{
    HANDLE h = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { reset(); }
    void reset()
    {
        if (h != nullptr)
            ::CloseHandle(h);
        h = nullptr;
    }
    HANDLE release() { return std::exchange(h, nullptr); }
};

// Every worker is in this job, which kills them when the program's last handle to it goes: when
// the program ends, however it ends. It also keeps a worker that crashes from showing the
// system's crash dialog, so that it just ends and its parent sees how.
HANDLE workerJob()
{
    static const HANDLE job = [] {
        HANDLE j = ::CreateJobObjectW(nullptr, nullptr);
        if (j != nullptr)
        {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
            limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
                                                      | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
            ::SetInformationJobObject(j, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        }
        return j;
    }();
    return job;
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& arg)
{
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg)
    {
        if (c == L'\\')
        {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

std::wstring ownFile()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;)
    {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size())
            return std::wstring(path.data(), n);
        path.resize(path.size() * 2);
    }
}

// The worker's standard error: the program's own if it has one, else nowhere.
HANDLE inheritableErrorOutput()
{
    HANDLE mine = ::GetStdHandle(STD_ERROR_HANDLE);
    HANDLE copy = nullptr;
    if (mine != nullptr && mine != INVALID_HANDLE_VALUE
        && ::DuplicateHandle(::GetCurrentProcess(), mine, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    return ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}
} // namespace

struct WorkerChild::System
{
    OwnedHandle process;
    OwnedHandle lifeline; // the writing end of the worker's standard input
    OwnedHandle reply;    // the reading end of the worker's standard output
    DWORD exitCode = 0;
    bool started = false;
    bool ended = false;

    void terminate() { ::TerminateProcess(process.h, 1); }

    juce::String describeExit() const
    {
        // A crash ends a Windows process with its exception's code, which reads best in hex.
        if (exitCode >= 0xC0000000u)
            return "exception 0x" + juce::String::toHexString(static_cast<juce::int64>(exitCode)).toUpperCase();
        return "exit code " + juce::String(static_cast<juce::int64>(exitCode));
    }
};

int WorkerChild::currentProcessId()
{
    return static_cast<int>(::GetCurrentProcessId());
}

bool WorkerChild::start(AudioWorkerRequest request)
{
    request.parentPid = currentProcessId();

    // Only the worker's ends are inheritable, and only they are handed to it (the list below),
    // so no other process ever holds a lifeline open.
    SECURITY_ATTRIBUTES inherit { sizeof inherit, nullptr, TRUE };
    HANDLE r = nullptr, w = nullptr;
    if (! ::CreatePipe(&r, &w, &inherit, kPipeBytes))
        return false;
    OwnedHandle lifelineRead(r), lifelineWrite(w);
    if (! ::CreatePipe(&r, &w, &inherit, kPipeBytes))
        return false;
    OwnedHandle replyRead(r), replyWrite(w);
    OwnedHandle errorOutput(inheritableErrorOutput());
    if (errorOutput.h == nullptr || ! ::SetHandleInformation(lifelineWrite.h, HANDLE_FLAG_INHERIT, 0)
        || ! ::SetHandleInformation(replyRead.h, HANDLE_FLAG_INHERIT, 0))
        return false;

    HANDLE handed[] = { lifelineRead.h, replyWrite.h, errorOutput.h };
    SIZE_T listBytes = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &listBytes);
    std::vector<char> listMemory(listBytes);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listMemory.data());
    if (! ::InitializeProcThreadAttributeList(list, 1, 0, &listBytes))
        return false;
    const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed, sizeof handed,
                                                    nullptr, nullptr);

    STARTUPINFOEXW info {};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = lifelineRead.h;
    info.StartupInfo.hStdOutput = replyWrite.h;
    info.StartupInfo.hStdError = errorOutput.h;
    info.lpAttributeList = listed ? list : nullptr;

    const std::wstring self = ownFile();
    std::wstring commandLine = quoted(self);
    for (const auto& a : request.toArguments())
        commandLine += L" " + quoted(a.toWideCharPointer());

    // Started held back, so that it is in the job before it runs a single instruction.
    PROCESS_INFORMATION started {};
    const BOOL ok = ! self.empty()
                    && ::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0),
                                        nullptr, nullptr, &info.StartupInfo, &started);
    ::DeleteProcThreadAttributeList(list);
    if (! ok)
        return false;
    OwnedHandle thread(started.hThread);
    system->process.h = started.hProcess;
    // Without the job (a system that refuses nested jobs) the lifeline still ends it with us.
    if (workerJob() != nullptr)
        ::AssignProcessToJobObject(workerJob(), started.hProcess);
    ::ResumeThread(thread.h);

    system->lifeline.h = lifelineWrite.release();
    system->reply.h = replyRead.release();
    system->started = true;
    return true;
}

WorkerChild::Waited WorkerChild::read(char* buffer, size_t size, size_t& n, int waitMs)
{
    if (system->reply.h == nullptr)
        return Waited::Ended;
    const Deadline end(waitMs);
    for (;;)
    {
        DWORD waiting = 0;
        if (! ::PeekNamedPipe(system->reply.h, nullptr, 0, nullptr, &waiting, nullptr))
            return ::GetLastError() == ERROR_BROKEN_PIPE ? Waited::Ended : Waited::Failed;
        if (waiting > 0)
        {
            DWORD got = 0;
            const DWORD want = static_cast<DWORD>(std::min<size_t>(size, waiting));
            if (! ::ReadFile(system->reply.h, buffer, want, &got, nullptr))
                return ::GetLastError() == ERROR_BROKEN_PIPE ? Waited::Ended : Waited::Failed;
            n = got;
            return got > 0 ? Waited::Data : Waited::Nothing;
        }
        if (end.passed())
            return Waited::Nothing;
        ::Sleep(kPeekStepMs);
    }
}

bool WorkerChild::replyOpen() const
{
    return system->reply.h != nullptr;
}

void WorkerChild::closeReply()
{
    system->reply.reset();
}

bool WorkerChild::tell(char word)
{
    DWORD written = 0;
    return system->lifeline.h != nullptr && ::WriteFile(system->lifeline.h, &word, 1, &written, nullptr) && written == 1;
}

void WorkerChild::closeLifeline()
{
    system->lifeline.reset();
}

double WorkerChild::cpuSeconds() const
{
    FILETIME created, exited, kernel, user;
    if (system->process.h == nullptr || ! ::GetProcessTimes(system->process.h, &created, &exited, &kernel, &user))
        return -1.0;
    auto ticks = [](const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(ticks(kernel) + ticks(user)) * 1.0e-7; // 100 ns ticks
}

bool WorkerChild::waitForEnd(int waitMs)
{
    if (! system->started || system->ended)
        return system->ended;
    if (::WaitForSingleObject(system->process.h, static_cast<DWORD>(std::max(0, waitMs))) != WAIT_OBJECT_0)
        return false;
    if (! ::GetExitCodeProcess(system->process.h, &system->exitCode))
        system->exitCode = 0;
    system->ended = true;
    return true;
}

#else

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
struct Fd
{
    int fd = -1;
    Fd() = default;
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
bool liftAbove3(int fds[2], Fd& first, Fd& second)
{
    for (int i = 0; i < 2; ++i)
    {
        const int moved = fds[i] < 4 ? ::fcntl(fds[i], F_DUPFD_CLOEXEC, 4) : fds[i];
        if (moved != fds[i])
            ::close(fds[i]);
        fds[i] = moved;
        if (moved >= 0)
            ::fcntl(moved, F_SETFD, FD_CLOEXEC);
    }
    first.fd = fds[0];
    second.fd = fds[1];
    return first.fd >= 0 && second.fd >= 0;
}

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
    return liftAbove3(fds, readEnd, writeEnd);
}

// The lifeline is a socket, so that telling a worker that has gone costs an error, not a SIGPIPE.
bool makeLifeline(Fd& readEnd, Fd& writeEnd)
{
    int fds[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return false;
    if (! liftAbove3(fds, readEnd, writeEnd))
        return false;
   #ifdef SO_NOSIGPIPE
    const int on = 1;
    ::setsockopt(writeEnd.fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
   #endif
    return true;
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
} // namespace

struct WorkerChild::System
{
    pid_t pid = -1;
    Fd lifeline; // the worker's standard input: words for it, and its end ends the worker
    Fd reply;
    int status = 0;
    bool started = false;
    bool ended = false;

    void terminate() { ::kill(pid, SIGKILL); }

    juce::String describeExit() const
    {
        if (WIFSIGNALED(status))
            return "signal " + juce::String(WTERMSIG(status));
        if (WIFEXITED(status))
            return "exit code " + juce::String(WEXITSTATUS(status));
        return "unknown status";
    }
};

int WorkerChild::currentProcessId()
{
    return static_cast<int>(::getpid());
}

bool WorkerChild::start(AudioWorkerRequest request)
{
    request.parentPid = currentProcessId();
    Fd lifelineRead, replyWrite;
    if (! makeLifeline(lifelineRead, system->lifeline) || ! makePipe(system->reply, replyWrite))
        return false;
    system->pid = spawnWorker(request, lifelineRead.fd, replyWrite.fd);
    system->started = system->pid > 0;
    return system->started;
}

WorkerChild::Waited WorkerChild::read(char* buffer, size_t size, size_t& n, int waitMs)
{
    if (system->reply.fd < 0)
        return Waited::Ended;
    pollfd p { system->reply.fd, POLLIN, 0 };
    const int ready = ::poll(&p, 1, waitMs);
    if (ready < 0 && errno != EINTR)
        return Waited::Failed;
    if (ready <= 0)
        return Waited::Nothing;
    const ssize_t got = ::read(system->reply.fd, buffer, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return Waited::Nothing;
    if (got <= 0)
        return Waited::Ended;
    n = static_cast<size_t>(got);
    return Waited::Data;
}

bool WorkerChild::replyOpen() const
{
    return system->reply.fd >= 0;
}

void WorkerChild::closeReply()
{
    system->reply.reset();
}

bool WorkerChild::tell(char word)
{
   #ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL;
   #else
    const int flags = 0;
   #endif
    if (system->lifeline.fd < 0)
        return false;
    for (;;)
    {
        const ssize_t n = ::send(system->lifeline.fd, &word, 1, flags);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

void WorkerChild::closeLifeline()
{
    system->lifeline.reset();
}

double WorkerChild::cpuSeconds() const
{
   #if ! JUCE_LINUX
    return -1.0;
   #else
    if (system->pid <= 0)
        return -1.0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(system->pid));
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

bool WorkerChild::waitForEnd(int waitMs)
{
    if (! system->started || system->ended)
        return system->ended;
    const Deadline end(waitMs);
    for (;;)
    {
        const pid_t r = ::waitpid(system->pid, &system->status, WNOHANG);
        if (r == system->pid || (r < 0 && errno != EINTR))
        {
            if (r < 0)
                system->status = 0; // collected elsewhere: nothing more to know
            system->ended = true;
            return true;
        }
        if (end.passed())
            return false;
        juce::Thread::sleep(5);
    }
}

#endif

WorkerChild::WorkerChild() : system(std::make_unique<System>()) {}

WorkerChild::~WorkerChild()
{
    if (system->started && ! system->ended)
        kill();
}

bool WorkerChild::kill()
{
    if (! system->started || system->ended)
        return system->ended;
    system->terminate();
    return waitForEnd(kCollectMs);
}

bool WorkerChild::hasEnded() const
{
    return system->ended;
}

juce::String WorkerChild::describeEnd() const
{
    return system->ended ? system->describeExit() : juce::String("no status");
}
