// Cost of the analysis of one captured block: the plain and the fast transform, each transform
// kernel on one core, the post-processing and the whole chain; and of the knob setting search.
//
// Threaded benchmarks report wall time (Time) and the CPU time of the whole process (CPU).
#include "DiscreteFT.h"
#include "DiscreteFTKernels.h"
#include "MeasureAudio.h"
#include "PlainDFT.h"
#include "ExpectedCutPower.h"
#include "SettingCheck.h"
#include "SettingSuggester.h"
#include "TamselEqKnobMaps.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
const int kSize = 16384;

std::vector<float> NoiseBlock(uint32_t seed = 2024u)
{
    std::vector<float> block(kSize);
    uint32_t state = seed;
    for (float& v : block)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
    }
    return block;
}

// The reference: one line at a time through FASTMATH::Cosine and FASTMATH::Sine.
void BM_PlainTransform(benchmark::State& state)
{
    const std::vector<float> block = NoiseBlock();
    for (auto _ : state)
    {
        plain::Spectrum spectrum = plain::Transform(block.data(), kSize, 44100);
        benchmark::DoNotOptimize(spectrum.amplitude.data());
    }
}
BENCHMARK(BM_PlainTransform)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();

// The product's transform: the widest kernel, lines shared over the cores.
void BM_FastTransform(benchmark::State& state)
{
    const std::vector<float> block = NoiseBlock();
    CDiscreteFT dft;
    dft.Initialize(kSize, 44100);
    for (auto _ : state)
    {
        dft.Transform(block.data());
        benchmark::DoNotOptimize(dft.Amplitude(100));
    }
    state.SetLabel(dft::IsaName(dft::BestIsa()));
}
BENCHMARK(BM_FastTransform)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// One kernel summing all 8192 lines on the calling thread (argument: the instruction set).
void BM_TransformKernel(benchmark::State& state)
{
    const dft::Isa isa = static_cast<dft::Isa>(state.range(0));
    if (!dft::IsaAvailable(isa))
    {
        state.SkipWithError("instruction set not available here");
        return;
    }
    const std::vector<float> block = NoiseBlock();
    const std::vector<float> angle = plain::Angles(kSize);
    std::vector<float> re(kSize / 2);
    std::vector<float> im(kSize / 2);
    for (auto _ : state)
    {
        dft::SumLines(isa, block.data(), angle.data(), kSize, 0, kSize / 2, re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
    }
    state.SetLabel(dft::IsaName(isa));
}
BENCHMARK(BM_TransformKernel)
    ->Unit(benchmark::kMillisecond)
    ->Arg(static_cast<int>(dft::Isa::Avx512Vbmi))
    ->Arg(static_cast<int>(dft::Isa::Avx2))
    ->Arg(static_cast<int>(dft::Isa::Sse2))
    ->Arg(static_cast<int>(dft::Isa::Portable));

// Transform, smoothing, dB, normalising and scaling of one block.
void BM_ProcessData(benchmark::State& state)
{
    const std::vector<float> block = NoiseBlock();
    CMeasureAudio driver;
    for (auto _ : state)
    {
        state.PauseTiming();
        driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(driver.ProcessData());
    }
}
BENCHMARK(BM_ProcessData)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Ten blocks, as a 5000 ms measurement keeps them, averaged and post-processed. With argument 1
// every block was transformed before (a run transforms each block as it arrives, and the last
// full one arrives some 170 ms before the stream ends): what is left when the stream has ended.
// With argument 0 all ten transforms are done here.
void BM_AveragedProcessData(benchmark::State& state)
{
    const int blocks = 10;
    const bool transformedBefore = state.range(0) != 0;
    std::vector<float> samples;
    for (int b = 0; b < blocks; ++b)
    {
        std::vector<float> block = NoiseBlock();
        for (float& v : block)
            v *= static_cast<float>(b + 1);   // not ten copies of one block
        samples.insert(samples.end(), block.begin(), block.end());
    }
    CMeasureAudio driver;
    for (auto _ : state)
    {
        state.PauseTiming();
        driver.LoadCapture(samples.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, blocks);
        if (transformedBefore)
            driver.TransformKeptBlocks();
        state.ResumeTiming();
        benchmark::DoNotOptimize(driver.ProcessData());
    }
}
BENCHMARK(BM_AveragedProcessData)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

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
BENCHMARK(BM_PostProcessing)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A processed spectrum of one noise block, as the engine's record holds it.
std::vector<float> ProcessedNoise()
{
    const std::vector<float> block = NoiseBlock();
    CMeasureAudio driver;
    driver.LoadCapture(block.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, 1);
    driver.ProcessData();
    std::vector<float> spectrum(kSize);
    driver.GetFFT(driver.ProcessedFrame(), spectrum.data());
    return spectrum;
}

const float kLineSpacing = 44100.0f / 16384.0f;

// The search after a measurement: copying the record, the 1152 settings and "no cut".
void BM_SuggestSetting(benchmark::State& state)
{
    const std::vector<float> spectrum = ProcessedNoise();
    for (auto _ : state)
    {
        const CSettingSuggester suggester(spectrum.data(), kSize, kLineSpacing);
        benchmark::DoNotOptimize(suggester.Suggest());
    }
}
BENCHMARK(BM_SuggestSetting)->Unit(benchmark::kMillisecond);

// The first search of the program also builds the table of every setting's cut (alternating
// line spacings rebuild it each time).
void BM_SuggestSettingFirstTime(benchmark::State& state)
{
    const std::vector<float> spectrum = ProcessedNoise();
    bool other = false;
    for (auto _ : state)
    {
        other = !other;
        const CSettingSuggester suggester(spectrum.data(), kSize, other ? kLineSpacing * 1.0001f : kLineSpacing);
        benchmark::DoNotOptimize(suggester.Suggest());
    }
}
BENCHMARK(BM_SuggestSettingFirstTime)->Unit(benchmark::kMillisecond);

// The three curves of one knob setting at every line of the record.
void BM_SuggesterCurves(benchmark::State& state)
{
    const std::vector<float> spectrum = ProcessedNoise();
    const CSettingSuggester suggester(spectrum.data(), kSize, kLineSpacing);
    std::vector<float> hz(kSize);
    for (int i = 0; i < kSize; ++i)
        hz[static_cast<size_t>(i)] = static_cast<float>(i) * kLineSpacing;
    std::vector<float> measured(kSize), cut(kSize), predicted(kSize);
    for (auto _ : state)
    {
        suggester.Curves({80, 6, 4}, hz.data(), kSize, measured.data(), cut.data(), predicted.data());
        benchmark::DoNotOptimize(predicted.data());
    }
}
BENCHMARK(BM_SuggesterCurves)->Unit(benchmark::kMillisecond);

// A measurement's power as the driver keeps it: ten blocks of noise.
SMeasuredPower MeasuredNoise()
{
    std::vector<float> blocks;
    for (int b = 0; b < 10; ++b)
    {
        const std::vector<float> block = NoiseBlock(static_cast<std::uint32_t>(b + 1));
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    CMeasureAudio driver;
    driver.LoadCapture(blocks.data(), CMeasureAudio::Rate44100, CMeasureAudio::Size16384, 10);
    driver.ProcessData();
    return driver.MeasuredPower();
}

// The search from a measurement's power, with each near-best candidate's uncertainty from its ten
// blocks: what runs after a measurement's processing.
void BM_SuggestFromPower(benchmark::State& state)
{
    const SMeasuredPower power = MeasuredNoise();
    for (auto _ : state)
    {
        const CSettingSuggester suggester(power);
        benchmark::DoNotOptimize(suggester.Suggest());
    }
}
BENCHMARK(BM_SuggestFromPower)->Unit(benchmark::kMillisecond);

// Building the table of every marked setting's expected cut power, once per program (the same
// work as its first use).
void BM_ExpectedCutTable(benchmark::State& state)
{
    for (auto _ : state)
        for (int f : TamselEqKnobMaps::kMarkedFrequencies)
            for (int q = 1; q <= 6; ++q)
                for (int d = 1; d <= 6; ++d)
                    benchmark::DoNotOptimize(CExpectedCutPower::AmplitudeRatios(f, q, d, CExpectedCutPower::kTableLines));
}
BENCHMARK(BM_ExpectedCutTable)->Unit(benchmark::kMillisecond)->Iterations(3);

// The check of a second measurement against the first.
void BM_SettingCheck(benchmark::State& state)
{
    const SMeasuredPower before = MeasuredNoise();
    const SMeasuredPower after = MeasuredNoise();
    for (auto _ : state)
        benchmark::DoNotOptimize(CSettingCheck::Check(before, after, {80, 4, 4}));
}
BENCHMARK(BM_SettingCheck)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
