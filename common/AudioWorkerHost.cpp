#include "AudioWorkerHost.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

#include "AudioWorkerReplyWriter.h"
#include "AudioWorkerRequest.h"
#include "FaultSwitch.h"
#include "MeasureAudio.h"

namespace
{
constexpr int kReplyFd = 3;
constexpr int kBadRequest = 2;
constexpr int kParentGone = 4;

// Leaves without running anything more of the process: no destructor may touch a stream the
// sound server has cut off, and whatever the driver printed still reaches the output.
[[noreturn]] void leave(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

// No worker outlives the program: the kernel kills it when its parent dies, and it leaves by
// itself once the lifeline on its standard input closes (the parent is gone or has given up).
void tieToParent(int parentPid)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parentPid)
        leave(kParentGone);

    std::thread([] {
        char c;
        for (;;)
        {
            const ssize_t n = ::read(0, &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR))
                leave(kParentGone);
        }
    }).detach();
}
} // namespace

bool AudioWorkerHost::isWorkerCommandLine(int argc, const char* const* argv)
{
    return argc >= 2 && juce::String(argv[1]) == AudioWorkerRequest::kOption;
}

int AudioWorkerHost::run(int argc, const char* const* argv)
{
    AudioWorkerRequest request;
    if (! AudioWorkerRequest::fromArguments(argc, argv, request))
    {
        std::fprintf(stderr, "audio worker: bad arguments\n");
        return kBadRequest;
    }
    tieToParent(request.parentPid);

    // A broken pipe ends the worker, which is what it should do when nobody reads its reply.
    std::signal(SIGPIPE, SIG_DFL);
    AudioWorkerReplyWriter reply(kReplyFd);

    // Test-only faults: a worker that dies, hangs, or computes past its bound.
    if (quarvel::faultSwitchOn("worker-aborts"))
        std::abort();
    if (quarvel::faultSwitchOn("worker-hangs"))
        for (;;)
            ::pause();
    if (quarvel::faultSwitchOn("worker-computes-long"))
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(request.boundMs() + 1500);
        volatile double sink = 0.0;
        while (juce::Time::getMillisecondCounter() < end)
            for (int i = 0; i < 100000; ++i)
                sink = sink + 1.0;
    }

    int code = 3;
    int frequency = 0;
    int q = 0;
    int depth = 0;
    float level = 0.0f;
    std::vector<float> spectrum;
    std::unique_ptr<CMeasureAudio> driver;
    try
    {
        spectrum.assign(CMeasureAudio::Size16384, 0.0f);
        driver = std::make_unique<CMeasureAudio>();
        code = driver->MeasureNoise(eWhiteNoise,
                                    static_cast<ENoiseChannel>(request.channel),
                                    CMeasureAudio::Rate44100,
                                    request.durationMs,
                                    CMeasureAudio::Size16384,
                                    spectrum.data(),
                                    true,
                                    frequency, q, depth, level,
                                    request.playOnly,
                                    request.blocks);
    }
    catch (...)
    {
        reply.logLine(request.playOnly ? "Caught an exception running the level test!"
                                       : "Caught an exception running the test!");
        code = 3;
    }

    const bool lost = driver != nullptr && driver->StreamLost();
    if (lost)
        reply.logLine("Lost the sound device.");

    reply.value("frequency", frequency);
    reply.value("q", q);
    reply.value("depth", depth);
    reply.value("level", level);
    if (code == 0 && ! request.playOnly)
        reply.spectrum(spectrum);
    reply.result(code);

    // A lost stream may still be called into: the process ends around it, untouched.
    if (lost)
        leave(0);
    driver.reset();
    leave(0);
}
