#include "core/plugin/KorvelProcessor.h"
#include "editor/frame/EditorTestAccess.h"
#include "editor/frame/KorvelEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

// The editor's cost on the message thread. Run under a display (xvfb-run -a on a server).
using namespace korvel;

namespace
{
// Opening the window: building every control and painting the whole panel once at 100 %.
// Cold: the first window of the process, which also decodes the embedded art.
void editorCreationToFirstFrame (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    KorvelProcessor processor;
    for (auto _ : state)
    {
        if (cold)
        {
            state.PauseTiming();
            juce::ImageCache::releaseUnusedImages();
            state.ResumeTiming();
        }
        std::unique_ptr<KorvelEditor> editor (static_cast<KorvelEditor*> (processor.createEditor()));
        EditorTestAccess (*editor).frameUpdate (1.0 / 60.0);
        auto frame = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (frame.getPixelData());
        processor.editorBeingDeleted (editor.get());
    }
}
BENCHMARK (editorCreationToFirstFrame)->ArgName ("cold")->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond)->Iterations (10);

// A display frame with no audio and nothing changing, once the panel has been painted.
void editorIdleFrame (benchmark::State& state)
{
    KorvelProcessor processor;
    std::unique_ptr<KorvelEditor> editor (static_cast<KorvelEditor*> (processor.createEditor()));
    EditorTestAccess (*editor).frameUpdate (1.0 / 60.0);
    editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        EditorTestAccess (*editor).frameUpdate (1.0 / 75.0);
    const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Share of one core at the highest frame rate the clock allows.
    state.counters["core_percent_at_75fps"] = benchmark::Counter (seconds * 75.0 * 100.0, benchmark::Counter::kAvgIterations);
    processor.editorBeingDeleted (editor.get());
}
BENCHMARK (editorIdleFrame)->Unit (benchmark::kMicrosecond);
} // namespace

namespace
{
// Closing the window right after a sample-rate change, while the curve worker prepares its
// stages for the new rate: the message thread waits for the worker to stop. Each iteration
// closes at another moment of that preparation; worst_ms is the longest close.
void editorCloseDuringRateChange (benchmark::State& state)
{
    KorvelProcessor processor;
    const double rates[] { 44100.0, 96000.0, 192000.0, 48000.0 };
    double worstMs = 0.0;
    int i = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        processor.prepareToPlay (rates[i % 4], 512);
        std::unique_ptr<KorvelEditor> editor (static_cast<KorvelEditor*> (processor.createEditor()));
        EditorTestAccess (*editor).frameUpdate (1.0 / 60.0);
        processor.prepareToPlay (rates[(i + 1) % 4], 512);
        EditorTestAccess (*editor).frameUpdate (1.0 / 60.0); // posts the request at the new rate
        std::this_thread::sleep_for (std::chrono::microseconds ((i * 997) % 40000));
        ++i;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        worstMs = std::max (worstMs, ms);
    }
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK (editorCloseDuringRateChange)->Unit (benchmark::kMillisecond)->Iterations (40);
} // namespace
