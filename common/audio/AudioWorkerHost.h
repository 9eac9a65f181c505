// The program's other life: as a child process started by AudioWorkerProcess it makes one
// driver call and sends its outcome back, then ends. The program's entry point hands over to
// it before anything else starts.
#pragma once

#include <functional>
#include <memory>

#include <juce_core/juce_core.h>

#include "audio/AudioWorkerReply.h"
#include "audio/AudioWorkerRequest.h"
#include "audio/InputLevelReading.h"

class CMeasureAudio;
struct SInputLevel;

class AudioWorkerHost
{
public:
    /** Whether the command line asks for an audio worker. */
    static bool isWorkerCommandLine(int argc, const char* const* argv);

    /** Runs the worker; returns the process's exit status. */
    static int run(int argc, const char* const* argv);

    /** The driver's level of a stretch of input as the worker reports it. */
    static InputLevelReading toReading(const SInputLevel& level);

    /** Makes the request's driver call in this process, passing its log lines to `log`. The
        driver is handed back so that the caller decides when it goes: one whose stream was
        lost (CMeasureAudio::StreamLost) must never be destroyed. A noise run with
        request.meterInput hands the input levels it hears to onLevel as they come. A noise run
        with keepPlaying plays until it says no (see CMeasureAudio::SetPlayCheck). */
    static AudioWorkerReply callDriver(const AudioWorkerRequest& request,
                                       const std::function<void(const juce::String&)>& log,
                                       std::unique_ptr<CMeasureAudio>& driver,
                                       const std::function<void(const InputLevelReading&)>& onLevel = {},
                                       const std::function<bool(double)>& keepPlaying = {});
};
