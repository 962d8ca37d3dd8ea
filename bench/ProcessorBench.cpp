/*
 * Times building a whole processor and preparing it for playback.
 */
#include "BenchSignals.h"
#include "core/plugin/KorvelProcessor.h"

using namespace korvel;

namespace
{
void processorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Lives inside the loop, so its destruction is timed as well.
        KorvelProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (processorConstruction)->Unit (benchmark::kMillisecond);

void processorPrepare (benchmark::State& state)
{
    // One instance serves the whole run, so the later calls measure preparing an already prepared
    // processor.
    KorvelProcessor processor;
    const double fs = (double) state.range (0);
    for (auto _ : state)
        processor.prepareToPlay (fs, bench::blockSize);
}
BENCHMARK (processorPrepare)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
} // namespace
