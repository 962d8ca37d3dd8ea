// korvel-soak: a stretch of audio (an hour by default) through the real processor under a seeded
// random host (automation, routing, presets, A/B, bypass, key, block sizes, silent gaps) with
// music-like input that now and then carries non-finite or huge samples; checked minute by
// minute for non-finite output, runaway peaks, memory growth and creeping cost.
//     korvel-soak --minutes 60 --seed 1 --report soak.csv
#include "soak/MinuteReport.h"
#include "soak/SoakChecks.h"
#include "soak/SoakRun.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>

using namespace korvel::soak;

namespace
{
// The arguments follow the order of the format's conversions, so a new count has to go into both
// at the same place. The casts make each argument match %lld whatever integer type the count has.
void printActions (const ActionCounts& a)
{
    std::printf ("host actions: %lld parameter moves (%lld in gestures), %lld routing changes, %lld factory and %lld user presets, "
                 "%lld state loads, %lld A/B switches, %lld bypasses, %lld key changes, %lld block sizes, %lld silent gaps, "
                 "%lld host resets, %lld undo/redo\n",
                 (long long) a.moves, (long long) a.gestures, (long long) a.routing, (long long) a.factoryPresets,
                 (long long) a.userPresets, (long long) a.stateLoads, (long long) a.slotChanges, (long long) a.bypasses,
                 (long long) a.keyChanges, (long long) a.blockSizes, (long long) a.gaps, (long long) a.resets,
                 (long long) a.undoRedo);
}
} // namespace

// Runs in three phases: parse the options, collect one record per minute, then judge the records
// together. Returns 0 when every verdict holds and a requested report was written.
int main (int argc, char** argv)
{
    CLI::App app { "Soaks the KORVEL processor: minutes of random host use, checked for non-finite output, "
                   "runaway peaks, memory growth and creeping cost. Exits 0 only when every check holds." };
    int minutes = 60;
    uint64_t seed = 1;
    std::string reportPath;
    bool quiet = false;
    double costTolerancePercent = 10.0;
    // Two is the least because judge() measures later minutes against the first; a single minute
    // would have nothing to compare.
    app.add_option ("--minutes", minutes, "Minutes of audio at 48 kHz (at least 2; default 60)")->check (CLI::Range (2, 1000000));
    app.add_option ("--seed", seed, "Seed of the input and the host's actions (default 1)");
    app.add_option ("--report", reportPath, "Writes the per-minute figures to this CSV file");
    app.add_flag ("--quiet", quiet, "Prints the verdicts only");
    app.add_option ("--cost-tolerance", costTolerancePercent,
                    "How far the last minute's probe cost may rise above the first's, in percent (default 10)")
        ->check (CLI::Range (0.0, 10000.0));
    // The macro returns from main itself on a rejected option or a request for help, so neither
    // JUCE nor the processor has been started by then.
    CLI11_PARSE (app, argc, argv);

    // Declared before the run so that it outlives the processor, whose pending messages SoakRun
    // delivers on this thread.
    const juce::ScopedJuceInitialiser_GUI framework; // this thread is the message thread
    const auto started = std::chrono::steady_clock::now();
    std::vector<MinuteRecord> records;
    CheckLimits limits;
    // The check compares a ratio, so 10 percent becomes 0.10: a probe cost going from 2.0 % to 2.1
    // % is a rise of 0.05 and holds.
    limits.costTolerance = costTolerancePercent / 100.0;
    limits.allocationsCounted = SoakRun::countsAllocations();
    // Copied out of the run, which is gone by the time the verdicts need them.
    double inputPeak = 0.0;
    int64_t spoilt = 0;
    {
        SoakRun run (seed);
        for (int minute = 1; minute <= minutes; ++minute)
        {
            // Minutes have to run in order on one SoakRun: its position, music and host schedule
            // carry on from call to call, and the first record becomes the reference.
            records.push_back (run.runMinute (minute));
            if (! quiet)
            {
                std::printf ("%s\n", minuteLine (records.back()).c_str());
                // Piped output is usually block buffered; flushing shows each minute as it ends
                // and keeps the finished ones if the process dies.
                std::fflush (stdout);
            }
        }
        inputPeak = run.inputPeak();
        spoilt = run.spoiltInput();
        if (! quiet)
            printActions (run.actions());
    }
    const double wallSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

    // Counts the probe too: each minute has 2,880,000 scheduled samples and 7 probe passes of
    // 49,152, so 3,224,064 in all.
    int64_t samples = 0;
    for (const auto& r : records)
        samples += r.samples;
    std::printf ("korvel-soak seed %llu: %d minutes, %lld samples per channel processed (%lld input samples spoilt: "
                 "NaN, infinite or huge), wall time %.1f s\n",
                 (unsigned long long) seed, minutes, (long long) samples, (long long) spoilt, wallSeconds);

    // One failure is enough to clear this, but the loop goes on so that every verdict is printed.
    bool allHold = true;
    for (const auto& verdict : judge (records, inputPeak, limits))
    {
        std::printf ("%s %s\n", verdict.holds ? "PASS" : "FAIL", verdict.text.c_str());
        allHold = allHold && verdict.holds;
    }
    // Comes after the verdicts, so a bad path costs the report and the exit code but not the
    // printed results.
    if (! reportPath.empty() && ! writeCsv (reportPath, records))
    {
        std::fprintf (stderr, "korvel-soak: cannot write %s\n", reportPath.c_str());
        return 1;
    }
    return allHold ? 0 : 1;
}
