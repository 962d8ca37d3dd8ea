#include "BenchSignals.h"
#include "core/KorvelProcessor.h"

using namespace korvel;

namespace
{
void processorAtRate (benchmark::State& state)
{
    const double fs = (double) state.range (0);
    KorvelProcessor processor;
    processor.prepareToPlay (fs, bench::blockSize);
    const auto signal = bench::testSignal (bench::blockSize, fs);
    juce::AudioBuffer<float> buffer (2, bench::blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, signal.data(), bench::blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    bench::reportRealtime (state, fs, bench::blockSize);
}
BENCHMARK (processorAtRate)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Unit (benchmark::kMicrosecond);

void processorConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        KorvelProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (processorConstruction)->Unit (benchmark::kMillisecond);

void processorPrepare (benchmark::State& state)
{
    KorvelProcessor processor;
    const double fs = (double) state.range (0);
    for (auto _ : state)
        processor.prepareToPlay (fs, bench::blockSize);
}
BENCHMARK (processorPrepare)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
} // namespace
