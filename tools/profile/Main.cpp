// korvel-profile: runs one scenario for a fixed stretch of audio, for a profiler.
// Deterministic, so instruction counts (callgrind) compare across builds even on a loaded machine:
//     valgrind --tool=callgrind --toggle-collect='*ScenarioRun::process*' korvel-profile full_chain 48000 2
#include "scenarios/ProcessorScenarios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace korvel::scenarios;

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: korvel-profile SCENARIO [RATE [SECONDS]]\nscenarios:");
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

    ScenarioRun run (chosen->scenario, fs);
    const int n = run.getBlockSize();
    const int total = (int) (seconds * fs);
    const auto input = programSignal (total, fs);
    juce::AudioBuffer<float> block (2, n);
    double sum = 0.0;
    for (int start = 0; start + n <= total; start += n)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);
        run.process (block);
        sum += block.getSample (0, n - 1);
    }
    std::printf ("%s at %.0f Hz, %.2f s: last-sample sum %.9g\n", chosen->name, fs, seconds, sum);
    return 0;
}
