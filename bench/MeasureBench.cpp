// Cost of the analysis of one captured block: the transform alone and the whole chain.
#include "DiscreteFT.h"
#include "MeasureAudio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
const int kSize = 16384;

std::vector<float> NoiseBlock()
{
    std::vector<float> block(kSize);
    uint32_t state = 2024u;
    for (float& v : block)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return block;
}

void BM_DiscreteFTTransform(benchmark::State& state)
{
    const std::vector<float> block = NoiseBlock();
    CDiscreteFT dft;
    dft.Initialize(kSize, 44100);
    for (auto _ : state)
    {
        dft.Transform(block.data());
        benchmark::DoNotOptimize(dft.Amplitude(100));
    }
}
BENCHMARK(BM_DiscreteFTTransform)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ProcessData(benchmark::State& state)
{
    const std::vector<float> block = NoiseBlock();
    CMeasureAudio driver;
    driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(driver.ProcessData());
}
BENCHMARK(BM_ProcessData)->Unit(benchmark::kMillisecond)->Iterations(5);

// The chain without the transform: smoothing, dB, normalising, scaling.
void BM_PostProcessing(benchmark::State& state)
{
    const std::vector<float> block = NoiseBlock();
    CMeasureAudio driver;
    driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, 1);
    driver.ProcessData();
    CRTAData processed;
    for (auto _ : state)
    {
        driver.SmoothData(CMeasureAudio::SmoothThirdOctave, driver.RawFrame(), processed);
        driver.ConvertToLog(processed);
        driver.NormalizeFFT(40.0f, 280.0f, processed);
        driver.ScaleFFT(-20.0f, -1.0f, 20.0f, 1.0f, processed);
    }
}
BENCHMARK(BM_PostProcessing)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
