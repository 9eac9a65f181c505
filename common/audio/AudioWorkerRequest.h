// What one run of the audio worker process is to do: the arguments of one driver call, carried
// to the worker on its command line.
#pragma once

#include <juce_core/juce_core.h>

#include "AudioRoute.h"

struct AudioWorkerRequest
{
    /** The command-line option that makes the program an audio worker. */
    static const char* const kOption;
    /** How long a device listing may take. PortAudio opens each device to ask it, and a slow one
        (a USB interface waking up, a wireless one) can keep it waiting for seconds on end while
        it uses next to no processor time. */
    static constexpr int kListBoundMs = 20000;

    /** What the worker does. */
    enum class Task
    {
        Run,          // a noise run or a measurement (see playOnly)
        ListDevices,  // replies with the audio devices' lists, as text lines
        CheckLevel    // plays the noise on `channel` and replies with the microphone's level, "inputDb"
    };

    int channel = 3;         // ENoiseChannel: 1 left, 2 right, 3 both
    int durationMs = 2500;   // length of the noise
    bool playOnly = true;    // a noise run: nothing captured, nothing analysed
    int blocks = 1;          // capture blocks kept and analysed, or CMeasureAudio::kEveryBlock
    int parentPid = 0;       // the program that started the worker
    bool meterInput = false; // a noise run that also reports the input's level as it plays
    bool keepPlaying = false; // a noise run whose worker plays on for the runs that follow (see AudioWorkerProcess::runHeld)
    Task task = Task::Run;
    SAudioRoute route;       // the devices and channels; as constructed, the system's defaults

    /** The worker's command line after the program's path. */
    juce::StringArray toArguments() const;

    /** Reads a command line made by toArguments (argv[0] is the program); false if it is not
        one, or is malformed. */
    static bool fromArguments(int argc, const char* const* argv, AudioWorkerRequest& request);

    /** How long the run may take before its worker counts as hung unless it is still busy
        computing: the noise, and room for opening the device and the analysis (a listing:
        kListBoundMs). */
    int boundMs() const;
    /** How long the run may take whatever its worker is doing. */
    int capMs() const;
};
