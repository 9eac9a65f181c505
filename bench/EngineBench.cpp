// Cost of what the EQ calculator does on every knob move: the simulated filter curve without a
// measurement, and with one the three curves and the predicted flatness (and drawing them).
#include "EQCalculatorPopup.h"
#include "GraphView.h"
#include "QuarvelAudioEngine.h"
#include "SettingSuggester.h"
#include "SpeakerSetting.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <memory>
#include <vector>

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
    const float spacing = 44100.0f / 16384.0f;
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
