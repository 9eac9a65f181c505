#pragma once

// A stand-in for the few PortAudio calls the measurement driver makes. The driver under
// test is linked against it instead of the real library, so that a test decides what the
// "devices" answer and sees every buffer that was played.
//
// By default one callback runs, on the fake's own callback thread, for every Pa_Sleep of
// the worker, and Pa_Sleep returns once that callback has finished: runs are exact and
// take no real time. With `freeRunning` the callback thread runs on its own clock, as a
// real device would, and nothing orders it against the worker (a Pa_Sleep only lasts until
// at least one more callback has run, as a real pass of the driver's poll would see several).

#include <portaudio.h>

#include <functional>
#include <string>
#include <vector>

namespace fakepa
{
struct Config
{
    PaError initializeResult = paNoError;
    PaDeviceIndex defaultInput = 0;
    PaDeviceIndex defaultOutput = 1;
    bool deviceInfoMissing = false;
    PaHostApiTypeId hostApiType = paInDevelopment;   // what the devices' host API says it is
    PaError openResult = paNoError;
    PaError openWithInputResult = paNoError;   // what opening a stream with an input answers besides
    PaError startResult = paNoError;
    PaError closeResult = paNoError;
    int activeErrorAtPoll = -1;            // Pa_IsStreamActive answers paInternalError at this poll (0 = first)
    int cutOffAfterCallbacks = -1;         // after this many callbacks the stream ends without the callback ending it
    int stallAfterCallbacks = -1;          // after this many callbacks none come any more, the stream stays active
    bool activeAfterEnd = false;           // a stream the callback ended stays active until Pa_AbortStream
    unsigned long framesPerCallback = 0;   // 0: the frames per buffer the stream was opened with
    std::function<float(long)> input;      // microphone sample by index since the start; empty: DefaultInput
    int inputChannels = 1;                 // of the input device; channel c (from 0) records (c + 1) * input
    int outputChannels = 2;                // of the output device
    bool recordOutput = true;
    bool freeRunning = false;
    int freeRunningPeriodMicroseconds = 50;
};

struct Record
{
    std::vector<std::string> calls;
    double sampleRate = 0.0;
    unsigned long framesPerBuffer = 0;
    PaStreamFlags flags = 0;
    PaStreamParameters input{};
    PaStreamParameters output{};
    bool openedWithInput = false;
    bool openedWithOutput = false;
    std::vector<std::vector<float>> outputs;   // every callback's output buffer, interleaved as opened
    std::vector<int> answers;                  // every callback's result
    int callbacks = 0;
    int sleeps = 0;
    long sleepMilliseconds = 0;   // what the last Pa_Sleep asked for
};

// Sentinel the fake writes into each output buffer before the callback fills it.
constexpr float kUnwritten = 12345.0f;

// Latencies the fake's devices report.
constexpr double kInputLatency = 0.0123;
constexpr double kOutputLatency = 0.0456;

// Deterministic wide-band "microphone": a hash of the sample index, in [-0.5, 0.5).
float DefaultInput(long index);

// Forgets everything and applies `config`. No stream may be running.
void Reset(const Config& config = Config());

// What happened since the last Reset. Read it only after the run has ended.
const Record& Recorded();
}
