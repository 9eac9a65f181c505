// Cost of the simulated filter curve the EQ calculator draws on every knob move.
#include "QuarvelAudioEngine.h"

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
} // namespace

int main(int argc, char** argv)
{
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
