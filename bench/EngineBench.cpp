// Cost of what the EQ calculator does on every knob move (the simulated filter curve without a
// measurement, with one the three curves and the predicted flatness, and drawing them), and what
// running a driver call in an audio worker process adds to a run.
#include "audio/AudioWorkerHost.h"
#include "audio/AudioWorkerProcess.h"
#include "screens/EQCalculatorPopup.h"
#include "widgets/GraphView.h"
#include "MeasureAudio.h"
#include "audio/QuarvelAudioEngine.h"
#include "SettingSuggester.h"
#include "audio/SpeakerSetting.h"

#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>
#include "MeasurementGrid.h"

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

// A measured room with a +8 dB peak at 80 Hz and its suggestion, as the engine's record holds them.
std::unique_ptr<SpeakerSetting> measuredRoom()
{
    auto record = std::make_unique<SpeakerSetting>();
    const float spacing = SMeasurementGrid::kLineSpacingHz;
    std::vector<float> spectrum(record->fftDataSize());
    for (size_t i = 1; i < spectrum.size(); ++i)
    {
        const float octaves = std::log2(static_cast<float>(i) * spacing / 80.0f) / 0.25f;
        spectrum[i] = 0.4f * std::exp(-0.5f * octaves * octaves);
    }
    const SSuggestion s = CSettingSuggester(spectrum.data(), static_cast<int>(spectrum.size()), spacing).Suggest();
    record->setSettings(s.setting.frequencyHz, s.setting.qPosition, s.setting.depthPosition, spectrum.data());
    record->setFlatnessNow(s.flatnessNowDb);
    record->setFlatnessPredicted(s.flatnessPredictedDb);
    return record;
}

// One knob move in the calculator with a measurement: the frequency spinner alternates between two
// frequencies (marked ones, or typed ones between the marks); each change recomputes the cut and
// predicted curves and the flatness.
void BM_CalculatorKnobMove(benchmark::State& state)
{
    const auto record = measuredRoom();
    EQCalculatorPopup popup(record.get());
    bool high = false;
    for (auto _ : state)
    {
        high = ! high;
        popup.getFreqSlider()->setValue(static_cast<double>(state.range(high ? 1 : 0)), juce::sendNotificationSync);
        benchmark::DoNotOptimize(popup.getGraphView()->getCurveData(GraphView::PredictedCurve).getRawDataPointer());
    }
}
BENCHMARK(BM_CalculatorKnobMove)->Unit(benchmark::kMicrosecond)->Args({63, 160})->Args({87, 151});

// Drawing the calculator's graph with its three curves, as the repaint after a knob move does.
void BM_CalculatorGraphPaint(benchmark::State& state)
{
    const auto record = measuredRoom();
    EQCalculatorPopup popup(record.get());
    GraphView* graph = popup.getGraphView();
    juce::Image image(juce::Image::ARGB, graph->getWidth(), graph->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        graph->paint(g);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}
BENCHMARK(BM_CalculatorGraphPaint)->Unit(benchmark::kMicrosecond);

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
