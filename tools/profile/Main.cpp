// korvel-profile: runs one scenario for a fixed stretch of audio, for a profiler.
// Deterministic, so instruction counts (callgrind) compare across builds even on a loaded machine:
//     valgrind --tool=callgrind --toggle-collect='*ScenarioRun::process*' korvel-profile full_chain 48000 2
#include "scenarios/ProcessUsage.h"
#include "scenarios/ProcessorScenarios.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

using namespace korvel::scenarios;

namespace
{
// One block processed on its own, so that a profiler can collect just that block:
//     valgrind --tool=callgrind --toggle-collect='*isolatedBlock*' korvel-profile automation 48000 4 2410
__attribute__ ((noinline)) void isolatedBlock (ScenarioRun& run, juce::AudioBuffer<float>& block)
{
    run.process (block);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: korvel-profile SCENARIO [RATE [SECONDS [BLOCK]]]\nscenarios:");
        for (const auto& s : allScenarios)
            std::fprintf (stderr, " %s", s.name);
        std::fprintf (stderr, "\n");
        return 2;
    }
    const ScenarioInfo* chosen = nullptr;
    for (const auto& s : allScenarios)
        if (std::strcmp (s.name, argv[1]) == 0)
            chosen = &s;
    if (chosen == nullptr)
    {
        std::fprintf (stderr, "korvel-profile: unknown scenario %s\n", argv[1]);
        return 2;
    }
    const double fs = argc > 2 ? std::atof (argv[2]) : 48000.0;
    const double seconds = argc > 3 ? std::atof (argv[3]) : 2.0;
    const int isolated = argc > 4 ? std::atoi (argv[4]) : -1;

    ScenarioRun run (chosen->scenario, fs);
    const int n = run.getBlockSize();
    const int total = (int) (seconds * fs);
    const auto input = programSignal (total, fs);
    juce::AudioBuffer<float> block (2, n);
    double sum = 0.0;
    std::vector<std::pair<double, int>> costs; // CPU time as % of the block period, block index
    for (int start = 0; start + n <= total; start += n)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        const double t0 = korvel::usage::threadSeconds();
        if (start / n == isolated)
            isolatedBlock (run, block);
        else
            run.process (block);
        costs.emplace_back (100.0 * (korvel::usage::threadSeconds() - t0) * fs / n, start / n);
        sum += block.getSample (0, n - 1);
    }
    std::printf ("%s at %.0f Hz, %.2f s: last-sample sum %.9g\n", chosen->name, fs, seconds, sum);
    std::sort (costs.rbegin(), costs.rend());
    std::printf ("slowest blocks (CPU time, %% of the block period):");
    for (size_t i = 0; i < std::min<size_t> (8, costs.size()); ++i)
        std::printf (" %.0f%% @%d", costs[i].first, costs[i].second);
    std::printf ("\n");
    return 0;
}
