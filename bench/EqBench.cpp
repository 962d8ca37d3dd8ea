/*
 * Measures the speed of the equaliser stages, one channel at a time, and of the slower design work
 * behind them. The stage benchmarks share one runner: each hands it a starting setting and a move
 * that turns one knob, and the runner feeds the same test block through the stage at every listed
 * rate, with the knob still or gliding. The remaining two time a stage's prepare call and a single
 * shelf design on their own.
 */
#include "BenchSignals.h"
#include "eq/cut/FilterSection.h"
#include "eq/design/StateSpaceDesigner.h"
#include "eq/mid/MidSection.h"
#include "eq/shelf/ShelfNetwork.h"
#include "eq/shelf/ShelfSection.h"

using namespace korvel;

namespace
{
// Must stay above the BENCHMARK lines: they read it during static initialisation, which runs in
// order of declaration within a file.
const std::vector<int64_t> rates { 44100, 48000, 96000, 192000 };

// Runs one channel of a stage; `glide` retargets a knob every 4 blocks so a glide always runs.
template <class Stage, class Setup, class Move>
void runStage (benchmark::State& state, Setup setup, Move move)
{
    // The argument order is fixed by ArgsProduct below: first the rate, then the glide flag.
    const double fs = (double) state.range (0);
    const bool glide = state.range (1) != 0;
    Stage stage;
    setup (stage);
    stage.prepare (fs);
    const auto signal = bench::testSignal (bench::blockSize, fs);
    std::vector<float> buffer ((size_t) bench::blockSize);
    int block = 0;
    for (auto _ : state)
    {
        // Blocks 0, 8, 16 move up and blocks 4, 12, 20 move down, so each retarget differs from
        // the one before it.
        if (glide && block % 4 == 0)
            move (stage, (block / 4) % 2 == 0);
        ++block;
        // The stage works in place, so without a fresh copy each iteration would filter the
        // previous output again. The copy is part of the measured time.
        std::copy (signal.begin(), signal.end(), buffer.begin());
        stage.process (buffer.data(), bench::blockSize);
        benchmark::DoNotOptimize (buffer.data());
    }
    // One iteration is 512 samples, so at 48000 Hz it counts for about 10.7 ms of audio.
    bench::reportRealtime (state, fs, bench::blockSize);
}

// The knob settings the stage benchmarks turn: one knob moves, the others stay.
ShelfSettings shelfTurned (double lfBoost)
{
    ShelfSettings s;
    s.lfBoost = lfBoost;
    s.hfBoost = 0.3;
    return s;
}

MidSettings midTurned (double lmPeak)
{
    MidSettings s;
    s.lmPeak = lmPeak;
    s.dipAmount = 0.3;
    s.hmPeak = 0.2;
    return s;
}

void shelfChannel (benchmark::State& state)
{
    runStage<ShelfSection> (
        state, [] (ShelfSection& s) { s.setSettings (shelfTurned (0.5)); },
        [] (ShelfSection& s, bool up) { s.setSettings (shelfTurned (up ? 0.8 : 0.2)); });
}
BENCHMARK (shelfChannel)->ArgsProduct ({ rates, { 0, 1 } })->ArgNames ({ "fs", "glide" });

void cutChannel (benchmark::State& state)
{
    runStage<FilterSection> (
        state, [] (FilterSection& s) { s.setSettings ({ 6, 3, true }); },
        [] (FilterSection& s, bool up) { s.setSettings ({ up ? 8 : 2, 3, true }); });
}
BENCHMARK (cutChannel)->ArgsProduct ({ rates, { 0, 1 } })->ArgNames ({ "fs", "glide" });

void midChannel (benchmark::State& state)
{
    runStage<MidSection> (
        state, [] (MidSection& s) { s.setSettings (midTurned (0.4)); },
        [] (MidSection& s, bool up) { s.setSettings (midTurned (up ? 0.8 : 0.2)); });
}
BENCHMARK (midChannel)->ArgsProduct ({ rates, { 0, 1 } })->ArgNames ({ "fs", "glide" });

void cutPrepare (benchmark::State& state)
{
    // Built once outside the loop, so iterations after the first prepare a section that was
    // already prepared.
    FilterSection section;
    for (auto _ : state)
        section.prepare ((double) state.range (0));
}
BENCHMARK (cutPrepare)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);

void shelfDesign (benchmark::State& state)
{
    const bool warm = state.range (0) != 0;
    ShelfDesigner designer { DesignProfiles::shelves };
    designer.setSampleRate (48000.0);
    ShelfNetworkValues values;
    values.lfBoost = 0.6;
    values.hfBoost = 0.4;
    ContinuousModel<ShelfNetwork::stateCount> model;
    std::array<double, ShelfNetwork::extraPoints> extra {};
    ShelfNetwork::buildModel (values, model, extra);
    StateSpaceDesign<ShelfNetwork::stateCount> out;
    // One untimed design from cold comes first, so the warm runs have an earlier result in the
    // designer and in out to start from.
    designer.design (model, extra.data(), (int) extra.size(), false, out);
    for (auto _ : state)
        benchmark::DoNotOptimize (designer.design (model, extra.data(), (int) extra.size(), warm, out));
}
BENCHMARK (shelfDesign)->Arg (0)->Arg (1)->ArgName ("warm")->Unit (benchmark::kMicrosecond);
} // namespace
