#include "audio/HeldNoiseWorker.h"

#include "audio/AudioWorkerReplyReader.h"

#include <utility>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <csignal>

 #include <poll.h>
 #include <sys/socket.h>
 #include <sys/wait.h>
 #include <unistd.h>

 #include "audio/Deadline.h"
#endif

HeldNoiseWorker::HeldNoiseWorker() = default;

HeldNoiseWorker::~HeldNoiseWorker()
{
    kill();
}

void HeldNoiseWorker::letGo()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (pid > 0 && ! lettingGo)
    {
        ask(kLetGo); // one that cannot hear it is gone already
        lettingGo = true;
    }
}

void HeldNoiseWorker::end()
{
    const std::lock_guard<std::mutex> guard(lock);
    endLocked(kEndGraceMs);
}

void HeldNoiseWorker::kill()
{
    const std::lock_guard<std::mutex> guard(lock);
    endLocked(0);
}

#if JUCE_WINDOWS

// No worker processes there: nothing is ever held.
bool HeldNoiseWorker::ask(char) { return false; }
int HeldNoiseWorker::endLocked(int) { return -1; }
void HeldNoiseWorker::collect() {}

#else

namespace
{
// A killed process is normally reaped at once; one stuck in the kernel is left as it is.
constexpr int kReapMs = 2000;
constexpr int kPollMs = 20;
} // namespace

bool HeldNoiseWorker::ask(char word)
{
    // The lifeline is a socket, so that a worker gone already costs an error, not a SIGPIPE.
   #ifdef MSG_NOSIGNAL
    const int flags = MSG_NOSIGNAL;
   #else
    const int flags = 0;
   #endif
    for (;;)
    {
        const ssize_t n = ::send(lifeline, &word, 1, flags);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

void HeldNoiseWorker::collect()
{
    const std::lock_guard<std::mutex> guard(lock);
    int status = 0;
    if (pid > 0 && lettingGo && ::waitpid(pid, &status, WNOHANG) == pid)
    {
        pid = -1; // reaped: endLocked only closes what is left
        if (lifeline >= 0)
            ::close(std::exchange(lifeline, -1));
        if (replyFd >= 0)
            ::close(std::exchange(replyFd, -1));
        runs = 0;
        lettingGo = false;
        reader.reset();
    }
}

int HeldNoiseWorker::endLocked(int graceMs)
{
    if (pid <= 0)
        return -1;

    // Nobody listens to it any more: what it still sends goes to the log only.
    onLogLine = nullptr;
    onLevel = nullptr;
    int status = 0;
    bool reaped = false;
    if (graceMs > 0 && (lettingGo || ask(kLetGo)))
    {
        // Its last lines and the rest of the reply still go to the log while it stops its stream.
        const Deadline deadline(graceMs);
        while (! deadline.passed())
        {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR))
            {
                reaped = true;
                break;
            }
            pollfd p { replyFd, POLLIN, 0 };
            if (replyFd >= 0 && ::poll(&p, 1, kPollMs) > 0)
            {
                char buffer[4096];
                const ssize_t n = ::read(replyFd, buffer, sizeof buffer);
                if (n > 0 && reader != nullptr)
                    reader->feed(buffer, static_cast<size_t>(n));
                else if (n == 0)
                    ::close(std::exchange(replyFd, -1));
            }
            else if (replyFd < 0)
            {
                juce::Thread::sleep(5);
            }
        }
    }

    // Without its lifeline it leaves by itself; one that does not is killed.
    if (lifeline >= 0)
        ::close(std::exchange(lifeline, -1));
    if (! reaped)
    {
        ::kill(pid, SIGKILL);
        const Deadline deadline(kReapMs);
        while (! deadline.passed())
        {
            const pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR))
            {
                reaped = true;
                break;
            }
            juce::Thread::sleep(5);
        }
    }
    if (replyFd >= 0)
        ::close(std::exchange(replyFd, -1));
    pid = -1;
    runs = 0;
    lettingGo = false;
    reader.reset();
    return reaped ? status : -1;
}

#endif
