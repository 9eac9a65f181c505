#include "audio/AudioWorkerHost.h"
#include "look/Wording.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
 #include <windows.h>
#else
 #include <unistd.h>
#endif
#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

#include "AudioDeviceList.h"
#include "audio/AudioWorkerReplyWriter.h"
#include "audio/AudioWorkerRequest.h"
#include "audio/Deadline.h"
#include "audio/FaultSwitch.h"
#include "audio/HeldNoiseWorker.h"
#include "MeasureAudio.h"

namespace
{
constexpr int kBadRequest = 2;

constexpr int kParentGone = 4;

// A held noise worker (AudioWorkerRequest::keepPlaying) plays one run for its request and one
// more for every HeldNoiseWorker::kMoreNoise its parent writes on the lifeline, each a request's
// durationMs long, and stops at HeldNoiseWorker::kLetGo. Past the runs it was given it plays on
// for kHeldLeadMs, so that the next run's word may come late without a gap; a parent that sends
// none is done with it.
constexpr int kHeldLeadMs = 1500;
// The stream of a held worker is not bounded by its run; this only ends one nobody stops.
constexpr int kHeldNoiseMs = 3600000;
std::atomic<int> s_grantedRuns{1};
std::atomic<bool> s_letGo{false};

// Leaves without running anything more of the process: no destructor may touch a stream the
// sound server has cut off, and whatever the driver printed still reaches the output.
[[noreturn]] void leave(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
   #if JUCE_WINDOWS
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
   #endif
    ::_exit(status);
}

[[noreturn]] void waitForever()
{
    for (;;)
       #if JUCE_WINDOWS
        ::Sleep(INFINITE);
       #else
        ::pause();
       #endif
}

// Reads one byte of the lifeline; false once it has ended (the parent is gone or has given up).
bool readLifeline(char& c)
{
    for (;;)
    {
       #if JUCE_WINDOWS
        static const HANDLE lifeline = ::GetStdHandle(STD_INPUT_HANDLE);
        DWORD n = 0;
        if (! ::ReadFile(lifeline, &c, 1, &n, nullptr))
            return false;
       #else
        const ssize_t n = ::read(0, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
       #endif
        if (n == 1)
            return true;
        if (n <= 0)
            return false;
    }
}

#if JUCE_WINDOWS
HANDLE s_parent = nullptr;
#endif

bool parentGone(int parentPid)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused(parentPid);
    return s_parent == nullptr || ::WaitForSingleObject(s_parent, 0) != WAIT_TIMEOUT;
   #else
    return ::getppid() != parentPid;
   #endif
}

// No worker outlives the program: the system kills it when its parent dies (Linux: a signal on
// the death of the thread that started it; Windows: the job its parent put it in), and it leaves
// by itself once the lifeline on its standard input closes. A held noise worker outlives the
// thread that started it, though, so on Linux it watches its parent itself instead (see run).
void tieToParent(int parentPid, bool killedWithParentThread)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused(killedWithParentThread);
    s_parent = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(parentPid));
   #elif JUCE_LINUX
    if (killedWithParentThread)
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
   #else
    juce::ignoreUnused(killedWithParentThread);
   #endif
    if (parentGone(parentPid))
        leave(kParentGone);

    std::thread([] {
        char c;
        for (;;)
        {
            if (! readLifeline(c))
                leave(kParentGone);
            if (c == HeldNoiseWorker::kMoreNoise)
                ++s_grantedRuns;
            else if (c == HeldNoiseWorker::kLetGo)
                s_letGo = true;
        }
    }).detach();
}

// The descriptor the reply goes to: 3 as the parent set it up; on Windows the standard output,
// which is then pointed at the standard error, so that nothing printed lands in the reply.
int openReplyChannel()
{
   #if JUCE_WINDOWS
    HANDLE reply = nullptr;
    if (! ::DuplicateHandle(::GetCurrentProcess(), ::GetStdHandle(STD_OUTPUT_HANDLE), ::GetCurrentProcess(), &reply,
                            0, FALSE, DUPLICATE_SAME_ACCESS))
        return -1;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(reply), _O_BINARY | _O_WRONLY);
    if (::_get_osfhandle(2) != -1 && ::_dup2(2, 1) == 0)
        ::SetStdHandle(STD_OUTPUT_HANDLE, ::GetStdHandle(STD_ERROR_HANDLE));
    else
        std::freopen("NUL", "w", stdout);
    return fd;
   #else
    return 3;
   #endif
}

// A worker that crashes just ends, and its parent says how: no system dialog waits for a click.
void quietCrashes()
{
   #if JUCE_WINDOWS
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::_set_error_mode(_OUT_TO_STDERR);
   #endif
}

// What the log says about a run on chosen devices that failed without the driver naming a cause.
juce::String describeRoute(const SAudioRoute& route)
{
    auto device = [&route](const std::string& name) {
        return "\"" + (name.empty() ? juce::String("System default") : Wording::fromUtf8(name)) + "\"";
    };
    return "output " + device(route.outputDevice) + " (channels " + juce::String(route.leftOutput) + "/"
           + juce::String(route.rightOutput) + "), input " + device(route.inputDevice) + " (channel "
           + juce::String(route.inputChannel) + ")"
           + (route.hostApi.empty() ? juce::String() : " on " + Wording::fromUtf8(route.hostApi));
}
} // namespace

InputLevelReading AudioWorkerHost::toReading(const SInputLevel& level)
{
    InputLevelReading reading;
    reading.inputAvailable = level.inputAvailable;
    // Every run plays at this rate.
    reading.seconds = static_cast<double>(level.frames) / static_cast<double>(CMeasureAudio::Rate44100);
    reading.rms = level.Rms();
    reading.peak = static_cast<double>(level.peak);
    reading.fullScaleSamples = level.fullScaleSamples;
    return reading;
}

bool AudioWorkerHost::isWorkerCommandLine(int argc, const char* const* argv)
{
    return argc >= 2 && juce::String(argv[1]) == AudioWorkerRequest::kOption;
}

AudioWorkerReply AudioWorkerHost::callDriver(const AudioWorkerRequest& request,
                                             const std::function<void(const juce::String&)>& log,
                                             std::unique_ptr<CMeasureAudio>& driver,
                                             const std::function<void(const InputLevelReading&)>& onLevel,
                                             const std::function<bool(double)>& keepPlaying)
{
    AudioWorkerReply reply;
    if (request.task == AudioWorkerRequest::Task::ListDevices)
    {
        CAudioDeviceList list;
        reply.resultCode = CAudioDeviceList::Enumerate(list);
        reply.texts = list.ToLines();
        return reply;
    }

    float inputDb = 0.0f;
    try
    {
        // Test-only fault: the driver call throws.
        if (quarvel::faultSwitchOn("worker-throws"))
            throw std::runtime_error("worker-throws");
        reply.spectrum.assign(CMeasureAudio::Size16384, 0.0f);
        driver = std::make_unique<CMeasureAudio>();
        driver->SetRoute(request.route);
        if (request.meterInput && request.playOnly && onLevel)
            driver->SetLevelSink([&onLevel](const SInputLevel& level) { onLevel(toReading(level)); });
        if (request.playOnly && keepPlaying)
            driver->SetPlayCheck(keepPlaying);
        if (request.task == AudioWorkerRequest::Task::CheckLevel)
            reply.resultCode = driver->CheckLevel(static_cast<ENoiseChannel>(request.channel), request.durationMs,
                                                  inputDb);
        else
        {
            // The driver fits no filter: its four result slots are zero and nobody reads them.
            int slot1 = 0, slot2 = 0, slot3 = 0;
            float slot4 = 0.0f;
            reply.resultCode = driver->MeasureNoise(eWhiteNoise,
                                                    static_cast<ENoiseChannel>(request.channel),
                                                    CMeasureAudio::Rate44100,
                                                    request.durationMs,
                                                    CMeasureAudio::Size16384,
                                                    reply.spectrum.data(),
                                                    true,
                                                    slot1, slot2, slot3, slot4,
                                                    request.playOnly,
                                                    request.blocks);
        }
    }
    catch (...)
    {
        // Not the device's fault: the run broke in this process.
        log(request.playOnly ? "Caught an exception running the level test!" : "Caught an exception running the test!");
        reply.resultCode = AudioWorkerReply::kNoDriverCode;
    }

    if (driver != nullptr && driver->StreamLost())
        log("Lost the sound device.");
    // Chosen devices are named when they fail; the defaults' failures stay as quiet as ever.
    if (driver != nullptr && ! driver->DeviceProblem().empty())
        log(Wording::fromUtf8(driver->DeviceProblem()));
    else if (! request.route.IsDefault()
             && (reply.resultCode == CMeasureAudio::kAudioFailed || reply.resultCode == CMeasureAudio::kStreamError))
        log("The run on " + describeRoute(request.route) + " failed (code " + juce::String(reply.resultCode) + ").");

    reply.values[AudioWorkerReply::kBlocks] = driver != nullptr ? driver->KeptBlocks() : 0;
    if (driver != nullptr && driver->DeviceProblemKind() != EDeviceProblem::eNone)
        reply.values[AudioWorkerReply::kProblem] = static_cast<int>(driver->DeviceProblemKind());
    if (request.task == AudioWorkerRequest::Task::CheckLevel && reply.resultCode == 0)
        reply.values[AudioWorkerReply::kInputDb] = inputDb;
    if (reply.resultCode != 0 || request.playOnly)
        reply.spectrum.clear();
    else if (driver != nullptr)
        reply.power = driver->MeasuredPower();
    reply.answered = true;
    return reply;
}

int AudioWorkerHost::run(int argc, const char* const* argv)
{
    quietCrashes();
    AudioWorkerRequest request;
    if (! AudioWorkerRequest::fromArguments(argc, argv, request))
    {
        std::fprintf(stderr, "audio worker: bad arguments\n");
        return kBadRequest;
    }
    tieToParent(request.parentPid, ! request.keepPlaying);

   #ifdef SIGPIPE
    // A broken pipe ends the worker, which is what it should do when nobody reads its reply.
    std::signal(SIGPIPE, SIG_DFL);
   #endif
    const int replyFd = openReplyChannel();
    if (replyFd < 0)
        leave(kParentGone);
    AudioWorkerReplyWriter writer(replyFd);

    // Test-only faults: a worker that dies, hangs, computes past its bound, sends a record
    // without its end or a number out of range, or lists its devices as slowly as a device that
    // takes seconds to open (longer than a run's margin, idle).
    if (quarvel::faultSwitchOn("worker-aborts"))
        std::abort();
    if (quarvel::faultSwitchOn("worker-hangs"))
        waitForever();
    if (quarvel::faultSwitchOn("worker-computes-long"))
    {
        const Deadline end(request.boundMs() + 1500);
        volatile double sink = 0.0;
        while (! end.passed())
            for (int i = 0; i < 100000; ++i)
                sink = sink + 1.0;
    }
    if (quarvel::faultSwitchOn("worker-endless-record"))
    {
        // A log line that never ends, until its reader gives up on it.
        const std::string chunk(4096, 'x');
        if (::write(replyFd, "L ", 2) == 2)
            while (::write(replyFd, chunk.data(), static_cast<unsigned>(chunk.size())) > 0)
            {
            }
        leave(0);
    }
    if (quarvel::faultSwitchOn("worker-huge-value"))
        writer.value(AudioWorkerReply::kBlocks, 1.0e300);

    if (quarvel::faultSwitchOn("worker-lists-slowly") && request.task == AudioWorkerRequest::Task::ListDevices)
        juce::Thread::sleep(7000);

    // A held worker's stream plays until its parent is done with it; it reports each run it has
    // played through.
    std::function<bool(double)> keepPlaying;
    int reportedRuns = 0;
    if (request.keepPlaying)
    {
        const double runSeconds = request.durationMs / 1000.0;
        keepPlaying = [&writer, &reportedRuns, runSeconds, parentPid = request.parentPid](double played) {
            if (parentGone(parentPid))
                leave(kParentGone);
            const int granted = s_grantedRuns.load();
            const int done = std::min(static_cast<int>(played / runSeconds), granted);
            if (done > reportedRuns)
            {
                reportedRuns = done;
                writer.value(AudioWorkerReply::kSegments, done);
            }
            return ! s_letGo.load() && played < granted * runSeconds + kHeldLeadMs / 1000.0;
        };
        request.durationMs = kHeldNoiseMs;
    }

    std::unique_ptr<CMeasureAudio> driver;
    const auto reply = callDriver(
        request, [&writer](const juce::String& line) { writer.logLine(line.toStdString()); }, driver,
        [&writer](const InputLevelReading& level) { writer.inputLevel(level); }, keepPlaying);
    for (const auto& [name, value] : reply.values)
        writer.value(name, value);
    if (! reply.spectrum.empty())
        writer.spectrum(reply.spectrum);
    if (reply.power.IsComplete())
        writer.power(reply.power);
    for (const auto& line : reply.texts)
        writer.text(line);
    writer.result(reply.resultCode);

    // A lost stream may still be called into: the process ends around it, untouched. Any other
    // driver is torn down properly, after the reply, so that the server sees its client leave.
    if (driver != nullptr && ! driver->StreamLost())
        driver.reset();
    leave(0);
}
