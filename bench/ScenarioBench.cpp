// The processor at the scenarios users meet: realtime factor per rate and, for the runs with
// automation or host resets, the cost of single blocks against the time the block lasts.

#include "BenchSignals.h"
#include "scenarios/ProcessorScenarios.h"

#include <algorithm>
#include <chrono>
#include <ctime>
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
    const auto input = programSignal (n, fs);
    juce::AudioBuffer<float> block (2, n);
    for (auto _ : state)
    {
        block.makeCopyOf (input, true);
        run.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    bench::reportRealtime (state, fs, n);
}

// CPU time of this thread. The block percentiles use it rather than the wall clock: on a machine
// shared with other work the wall clock mostly shows when the thread waited for a core, which says
// nothing about the block's own cost (the wall-clock maximum is reported beside it).
double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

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

void registerAll()
{
    for (auto s : { Scenario::fullChain, Scenario::defaults, Scenario::oneKnobStatic })
        benchmark::RegisterBenchmark ((std::string ("scenario/") + info (s).name).c_str(), steadyScenario, s)
            ->ArgsProduct ({ rates })
            ->ArgName ("fs")
            ->Unit (benchmark::kMicrosecond);
    for (auto s : { Scenario::automation, Scenario::oneKnob, Scenario::hostReset })
        benchmark::RegisterBenchmark ((std::string ("scenario/") + info (s).name).c_str(), timedScenario, s)
            ->ArgsProduct ({ rates })
            ->ArgName ("fs")
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
}

const int registered = (registerAll(), 0);
} // namespace
