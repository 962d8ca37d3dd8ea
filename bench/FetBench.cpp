/*
 * Times the compressor unit on repeated 512-sample blocks over 32 combinations of rate, channel
 * count, signal and ratio.
 */
#include "BenchSignals.h"
#include "fet/FetUnit.h"

using namespace korvel;

namespace
{
// One compressor unit: mono or stereo linked, idle (silence) or compressing, normal or ALL ratio.
void fetUnit (benchmark::State& state)
{
    const double fs = (double) state.range (0);
    const bool stereo = state.range (1) != 0;
    const bool compressing = state.range (2) != 0;
    const bool all = state.range (3) != 0;

    FetUnit unit;
    FetCoreSettings core;
    // The idle case keeps the default input setting and gets its silence from the zeroed signal
    // below.
    core.input = compressing ? 0.85 : core.input;
    core.ratio = all ? 4 : 0;
    unit.setCoreSettings (core);
    unit.setKeySettings ({});
    unit.prepare (fs);

    auto signal = bench::testSignal (bench::blockSize, fs);
    if (! compressing)
        std::fill (signal.begin(), signal.end(), 0.0f);
    std::vector<float> left ((size_t) bench::blockSize), right ((size_t) bench::blockSize);
    for (auto _ : state)
    {
        std::copy (signal.begin(), signal.end(), left.begin());
        // Filled in mono runs too, so the copying cost is the same in both cases and the
        // difference lies in the unit.
        std::copy (signal.begin(), signal.end(), right.begin());
        unit.process (left.data(), stereo ? right.data() : nullptr, bench::blockSize);
        benchmark::DoNotOptimize (left.data());
    }
    // Counts 512 samples whatever the channel count, so a stereo figure is for the linked pair.
    bench::reportRealtime (state, fs, bench::blockSize);
}
BENCHMARK (fetUnit)
    ->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 0, 1 }, { 0, 1 }, { 0, 1 } })
    ->ArgNames ({ "fs", "stereo", "compressing", "all" });
} // namespace
