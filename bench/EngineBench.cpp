// Cost of the simulated filter curve the EQ calculator draws on every knob move, and what
// running a driver call in an audio worker process adds to a run.
#include "AudioWorkerHost.h"
#include "AudioWorkerProcess.h"
#include "MeasureAudio.h"
#include "QuarvelAudioEngine.h"

#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Frequency in Hz, Q position, depth position.
void BM_SimulatedEQCurve(benchmark::State& state)
{
    QuarvelAudioEngine* engine = QuarvelAudioEngine::getInstance();
    juce::Array<float> frequencies;
    for (auto _ : state)
    {
        juce::Array<float> curve = engine->getSimulatedEQCurve(static_cast<int>(state.range(0)),
                                                               static_cast<int>(state.range(1)),
                                                               static_cast<int>(state.range(2)), frequencies);
        benchmark::DoNotOptimize(curve.getRawDataPointer());
    }
}
BENCHMARK(BM_SimulatedEQCurve)->Unit(benchmark::kMicrosecond)->Args({100, 1, 6})->Args({40, 6, 1})->Args({280, 3, 3});

// One measurement's driver call with no sound server to reach, which fails as soon as the
// audio library finds no device: in this process, and in a worker process. The difference is
// what a worker adds to every run.
void pointAtNoServer()
{
    setenv("JACK_DEFAULT_SERVER", "quarvel-bench-no-server", 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
}

void BM_DriverCallInProcess(benchmark::State& state)
{
    pointAtNoServer();
    std::vector<float> spectrum(16384);
    for (auto _ : state)
    {
        CMeasureAudio driver;
        int f = 0, q = 0, d = 0;
        float level = 0.0f;
        const int code = driver.MeasureNoise(eWhiteNoise, eLeftChannel, CMeasureAudio::Rate44100, 5000,
                                             CMeasureAudio::Size16384, spectrum.data(), true, f, q, d, level,
                                             false, 1);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_DriverCallInProcess)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DriverCallInWorker(benchmark::State& state)
{
    pointAtNoServer();
    AudioWorkerRequest request;
    request.channel = eLeftChannel;
    request.durationMs = 5000;
    request.playOnly = false;
    for (auto _ : state)
    {
        const auto reply = AudioWorkerProcess::run(request, nullptr, nullptr);
        if (reply.resultCode != CMeasureAudio::kAudioFailed)
            state.SkipWithError("the worker did not run the driver");
        benchmark::DoNotOptimize(reply.resultCode);
    }
}
BENCHMARK(BM_DriverCallInWorker)->Unit(benchmark::kMillisecond)->Iterations(20);
} // namespace

int main(int argc, char** argv)
{
    if (AudioWorkerHost::isWorkerCommandLine(argc, argv))
        return AudioWorkerHost::run(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The engine broadcasts through the message manager, so JUCE must be up; no window opens.
    // Without an application factory JUCE would not install its X error handlers.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::RunSpecifiedBenchmarks();
    QuarvelAudioEngine::quit();
    benchmark::Shutdown();
    return 0;
}
