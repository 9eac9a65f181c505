// The program's other life: as a child process started by AudioWorkerProcess it makes one
// driver call and sends its outcome back, then ends. The program's entry point hands over to
// it before anything else starts.
#pragma once

class AudioWorkerHost
{
public:
    /** Whether the command line asks for an audio worker. */
    static bool isWorkerCommandLine(int argc, const char* const* argv);

    /** Runs the worker; returns the process's exit status. */
    static int run(int argc, const char* const* argv);
};
