// The processor at the scenarios users meet: realtime factor per rate and, for the runs with
// automation or host resets, the cost of single blocks against the time the block lasts.

#include "BenchSignals.h"
#include "scenarios/ProcessUsage.h"
#include "scenarios/ProcessorScenarios.h"

#include <algorithm>
#include <chrono>
#include <vector>

using namespace korvel;
using namespace korvel::scenarios;

namespace
{
const std::vector<int64_t> rates { 44100, 48000, 96000, 192000 };

// Steady runs: the same input block over and over, timed by the framework.
void steadyScenario (benchmark::State& state, Scenario scenario)
{
    const double fs = (double) state.range (0);
    ScenarioRun run (scenario, fs);
    const int n = run.getBlockSize();
    const auto input = scenarioSignal (scenario, n, fs);
    juce::AudioBuffer<float> block (input.getNumChannels(), n);
    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        run.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    bench::reportRealtime (state, fs, n);
}

// The full chain at host block sizes that are not a multiple of the stages' control tick, as some
// hosts use and as every host's blocks become after a reset's pre-roll.
void hostBlockSizes (benchmark::State& state)
{
    const double fs = (double) state.range (0);
    const int n = (int) state.range (1);
    ScenarioRun run (Scenario::fullChain, fs, n);
    const auto input = scenarioSignal (Scenario::fullChain, n, fs);
    juce::AudioBuffer<float> block (input.getNumChannels(), n);
    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        run.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    bench::reportRealtime (state, fs, n);
}

// The block percentiles use the thread's CPU time rather than the wall clock: on a machine
// shared with other work the wall clock mostly shows when the thread waited for a core, which says
// nothing about the block's own cost (the wall-clock maximum is reported beside it).
using usage::threadSeconds;

double percentile (std::vector<double> sorted, double p)
{
    const auto index = (size_t) std::min ((double) sorted.size() - 1, std::floor (p * (double) sorted.size()));
    return sorted[index];
}

// Timed runs: a fixed stretch of program material with every block timed on its own (thread CPU
// time), reported as percentiles of the block's period (100 means the block took as long as it lasts).
void timedScenario (benchmark::State& state, Scenario scenario)
{
    constexpr double seconds = 8.0;
    const double fs = (double) state.range (0);
    const int total = (int) (seconds * fs);
    const auto input = programSignal (total, fs);
    std::vector<double> blockPct, resetPct;
    double busySeconds = 0.0, wallMaxPct = 0.0;

    for (auto _ : state)
    {
        ScenarioRun run (scenario, fs);
        const int n = run.getBlockSize();
        const double period = n / fs;
        juce::AudioBuffer<float> block (2, n);
        blockPct.clear();
        resetPct.clear();
        busySeconds = 0.0;
        wallMaxPct = 0.0;
        for (int start = 0; start + n <= total; start += n)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
            const bool resets = run.resetsBeforeNextBlock();
            const auto wall0 = std::chrono::steady_clock::now();
            const double t0 = threadSeconds();
            run.process (block);
            const double took = threadSeconds() - t0;
            const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();
            wallMaxPct = std::max (wallMaxPct, 100.0 * wall / period);
            benchmark::DoNotOptimize (block.getReadPointer (0));
            busySeconds += took;
            blockPct.push_back (100.0 * took / period);
            if (resets)
                resetPct.push_back (100.0 * took / period);
        }
    }

    const double audioSeconds = (double) blockPct.size() * ScenarioRun (scenario, fs).getBlockSize() / fs;
    std::sort (blockPct.begin(), blockPct.end());
    state.counters["realtime_x"] = audioSeconds / busySeconds;
    state.counters["p50_pct"] = percentile (blockPct, 0.5);
    state.counters["p99_pct"] = percentile (blockPct, 0.99);
    state.counters["p99.9_pct"] = percentile (blockPct, 0.999);
    state.counters["max_pct"] = blockPct.back();
    state.counters["wall_max_pct"] = wallMaxPct;
    if (! resetPct.empty())
        state.counters["reset_max_pct"] = *std::max_element (resetPct.begin(), resetPct.end());
}

// Silence after music. The instance is brought to its idle state by a host reset after the music
// (from a reset a silent instance settles within a few blocks; after music it takes as long as
// the time_to_idle rows show), then timed: idle blocks, and the blocks that wake it against
// ordinary playing blocks, each as a percentage of its period.
void idleScenario (benchmark::State& state, Scenario scenario)
{
    const double fs = (double) state.range (0);
    ScenarioRun run (scenario, fs);
    const int n = run.getBlockSize();
    const double period = n / fs;
    const int musicBlocks = (int) (2.0 * fs / n);
    const auto music = programSignal (n * musicBlocks, fs);
    juce::AudioBuffer<float> block (2, n);
    int musicAt = 0;
    auto playBlock = [&] {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, music, ch, (musicAt++ % musicBlocks) * n, n);
        const double t0 = threadSeconds();
        run.process (block);
        return threadSeconds() - t0;
    };
    auto settle = [&] {
        run.getProcessor().reset();
        for (int k = 0; k < 100 && ! run.getProcessor().isIdle(); ++k)
        {
            block.clear();
            run.process (block);
        }
        return run.getProcessor().isIdle();
    };

    std::vector<double> playPct, wakePct;
    double idleSeconds = 0.0;
    int idleBlocks = 0;
    bool settled = true;
    for (auto _ : state)
    {
        for (int k = 0; k < musicBlocks; ++k)
            playPct.push_back (100.0 * playBlock() / period);
        for (int round = 0; round < 20; ++round)
        {
            settled = settle() && settled;
            // Timed as a whole: an idle block costs little more than the clock reading would.
            const double t0 = threadSeconds();
            for (int k = 0; k < 500; ++k)
            {
                block.clear();
                run.process (block);
                benchmark::DoNotOptimize (block.getReadPointer (0));
            }
            idleSeconds += threadSeconds() - t0;
            idleBlocks += 500;
            settled = run.getProcessor().isIdle() && settled;
            wakePct.push_back (100.0 * playBlock() / period);
            for (int k = 0; k < 10; ++k)
                playPct.push_back (100.0 * playBlock() / period);
        }
    }
    std::sort (playPct.begin(), playPct.end());
    std::sort (wakePct.begin(), wakePct.end());
    const double idlePct = 100.0 * idleSeconds / idleBlocks / period;
    state.counters["idle_realtime_x"] = idleBlocks * period / std::max (idleSeconds, 1e-12);
    state.counters["idle_pct"] = idlePct;
    state.counters["idle_vs_playing_pct"] = 100.0 * idlePct / percentile (playPct, 0.5);
    state.counters["play_p50_pct"] = percentile (playPct, 0.5);
    state.counters["play_max_pct"] = playPct.back();
    state.counters["wake_p50_pct"] = percentile (wakePct, 0.5);
    state.counters["wake_max_pct"] = wakePct.back();
    state.counters["settled"] = settled ? 1.0 : 0.0;
}

// Seconds of silence after two seconds of music until the first block is skipped, up to a cap of
// four hours of audio (time_to_idle_s then equals the cap and reached is 0), and the realtime
// factor of the silent blocks before that, which pay for the watch on the slow tails.
void timeToIdle (benchmark::State& state, Scenario scenario)
{
    constexpr double capSeconds = 4.0 * 3600.0;
    const double fs = (double) state.range (0);
    double seconds = 0.0, busy = 0.0;
    bool reached = false;
    for (auto _ : state)
    {
        ScenarioRun run (scenario, fs);
        const int n = run.getBlockSize();
        const int musicBlocks = (int) (2.0 * fs / n);
        const auto music = programSignal (n * musicBlocks, fs);
        juce::AudioBuffer<float> block (2, n);
        for (int k = 0; k < musicBlocks; ++k)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, music, ch, k * n, n);
            run.process (block);
        }
        const auto cap = (long) (capSeconds * fs / n);
        long k = 0;
        for (; k < cap; ++k)
        {
            block.clear();
            const double t0 = threadSeconds();
            run.process (block);
            busy += threadSeconds() - t0;
            if (run.getProcessor().isIdle())
                break;
        }
        reached = k < cap;
        seconds = (double) k * n / fs;
    }
    state.counters["time_to_idle_s"] = seconds;
    state.counters["reached"] = reached ? 1.0 : 0.0;
    state.counters["silent_realtime_x"] = seconds / std::max (busy, 1e-12);
}

void registerAll()
{
    for (auto s : { Scenario::fullChain, Scenario::keyed, Scenario::defaults, Scenario::oneKnobStatic })
        benchmark::RegisterBenchmark ((std::string ("scenario/") + info (s).name).c_str(), steadyScenario, s)
            ->ArgsProduct ({ rates })
            ->ArgName ("fs")
            ->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("scenario/full_chain_blocks", hostBlockSizes)
        ->ArgsProduct ({ { 48000 }, { 100, 480, 512 } })
        ->ArgNames ({ "fs", "block" })
        ->Unit (benchmark::kMicrosecond);
    for (auto s : { Scenario::automation, Scenario::oneKnob, Scenario::hostReset })
        benchmark::RegisterBenchmark ((std::string ("scenario/") + info (s).name).c_str(), timedScenario, s)
            ->ArgsProduct ({ rates })
            ->ArgName ("fs")
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
    for (auto s : { Scenario::fullChain, Scenario::defaults })
    {
        benchmark::RegisterBenchmark ((std::string ("scenario/idle/") + info (s).name).c_str(), idleScenario, s)
            ->ArgsProduct ({ rates })
            ->ArgName ("fs")
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((std::string ("scenario/time_to_idle/") + info (s).name).c_str(), timeToIdle, s)
            ->Arg (48000)
            ->ArgName ("fs")
            ->Iterations (1)
            ->Unit (benchmark::kSecond);
    }
}

const int registered = (registerAll(), 0);
} // namespace
