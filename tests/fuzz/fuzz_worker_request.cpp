// The audio worker's command line: the input is its arguments after the program's path,
// separated by NUL bytes. A line the worker accepts writes back to the same request, and its
// time bounds are sane.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "audio/AudioWorkerRequest.h"

namespace
{
bool sameRequest(const AudioWorkerRequest& a, const AudioWorkerRequest& b)
{
    return a.channel == b.channel && a.durationMs == b.durationMs && a.playOnly == b.playOnly
           && a.blocks == b.blocks && a.parentPid == b.parentPid && a.meterInput == b.meterInput
           && a.keepPlaying == b.keepPlaying && a.task == b.task && a.route == b.route;
}

bool parse(const std::vector<std::string>& arguments, AudioWorkerRequest& request)
{
    std::vector<const char*> argv { "TamselSpeakers" };
    for (const auto& a : arguments)
        argv.push_back(a.c_str());
    return AudioWorkerRequest::fromArguments(static_cast<int>(argv.size()), argv.data(), request);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }

    AudioWorkerRequest request;
    if (! parse(arguments, request))
        return 0;

    // A listing plays nothing: its bound is its own, whatever length the line names.
    if (request.task == AudioWorkerRequest::Task::ListDevices)
        FUZZ_EXPECT(request.boundMs() == AudioWorkerRequest::kListBoundMs);
    else
        FUZZ_EXPECT(request.boundMs() > request.durationMs);
    FUZZ_EXPECT(request.capMs() >= request.boundMs());

    std::vector<std::string> written;
    for (const auto& a : request.toArguments())
        written.push_back(a.toStdString());
    AudioWorkerRequest again;
    FUZZ_EXPECT(parse(written, again));
    FUZZ_EXPECT(sameRequest(request, again));
    return 0;
}
