#include "soak/SoakChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvel::soak
{

namespace
{
// The most each part of the chain can lift a sample at any frequency, whatever its settings (dB).
// Summed as if one frequency met every stage's largest boost at once, which none does: a chain
// that stays stable cannot pass the total, and one whose state runs away passes it within
// milliseconds of doing so.
constexpr double filtersMaxDb = 1.0;     // passive cuts: no gain in the pass band, a little ripple
constexpr double shelvesMaxDb = 22.0;    // high boost at the narrowest bandwidth 19.8, make-up 1.1
constexpr double midsMaxDb = 20.0;       // low peak 11 and high peak 9, as if they met
constexpr double compressorMaxDb = 48.6; // input knob 22.4, output knob 21.8, HF make-up 4.4
constexpr double outputMaxDb = 24.0;     // "out_db"
// DELTA adds the dry signal, and a bypass the loudness match lifts gives it at most +30 dB.
constexpr double dryMaxDb = 30.0;

double gainOf (double db) noexcept { return std::pow (10.0, db / 20.0); }
double dbOf (double gain) noexcept { return 20.0 * std::log10 (std::max (gain, 1e-30)); }

std::string format (const char* pattern, auto... values)
{
    char line[512];
    std::snprintf (line, sizeof (line), pattern, values...);
    return line;
}

Verdict nonFiniteVerdict (const std::vector<MinuteRecord>& minutes)
{
    int64_t bad = 0, samples = 0;
    for (const auto& m : minutes)
    {
        bad += m.nonFinite;
        samples += m.samples;
    }
    return { bad == 0, format ("non-finite output: %lld of %lld samples per channel", (long long) bad, (long long) samples) };
}

Verdict peakVerdict (const std::vector<MinuteRecord>& minutes, double inputPeak)
{
    const auto loudest = std::max_element (minutes.begin(), minutes.end(), [] (const auto& a, const auto& b) { return a.peak < b.peak; });
    const double ceiling = outputCeiling (inputPeak);
    return { loudest->peak <= ceiling,
             format ("output peak: %+.1f dBFS (minute %d), bound %+.1f dBFS = input peak %+.1f dBFS + the chain's largest gain",
                     dbOf (loudest->peak), loudest->minute, dbOf (ceiling), dbOf (inputPeak)) };
}

Verdict memoryVerdict (const std::vector<MinuteRecord>& minutes, const CheckLimits& limits)
{
    const long first = minutes.front().residentKiB;
    long most = first;
    for (const auto& m : minutes)
        most = std::max (most, m.residentKiB);
    const long growth = std::max (0L, most - first);
    return { first > 0 && growth <= limits.memoryToleranceKiB,
             format ("resident memory flat: %.1f MiB after minute 1, %.1f MiB after the last, at most %.1f MiB (grew %ld KiB, allowed %ld)",
                     (double) first / 1024.0, (double) minutes.back().residentKiB / 1024.0, (double) most / 1024.0, growth, limits.memoryToleranceKiB) };
}

Verdict costVerdict (const std::vector<MinuteRecord>& minutes, const CheckLimits& limits)
{
    const double first = minutes.front().probeCost, last = minutes.back().probeCost;
    const double rise = last / first - 1.0;
    return { rise <= limits.costTolerance,
             format ("probe cost: %.3f %% of real time in minute 1, %.3f %% in the last (%+.1f %%, allowed +%.0f %%)",
                     100.0 * first, 100.0 * last, 100.0 * rise, 100.0 * limits.costTolerance) };
}

Verdict probeLevelVerdict (const std::vector<MinuteRecord>& minutes, const CheckLimits& limits)
{
    double drift = 0.0;
    for (const auto& m : minutes)
        drift = std::max (drift, std::abs (m.probeLevelDb - minutes.front().probeLevelDb));
    return { drift <= limits.probeLevelToleranceDb,
             format ("probe output level: %.4f dBFS in minute 1, at most %.4f dB away later (allowed %.2f dB)",
                     minutes.front().probeLevelDb, drift, limits.probeLevelToleranceDb) };
}

Verdict allocationVerdict (const std::vector<MinuteRecord>& minutes, const CheckLimits& limits)
{
    if (! limits.allocationsCounted)
        return { true, "allocations in processBlock: not counted in this build" };
    int64_t count = 0;
    for (const auto& m : minutes)
        count += m.allocations;
    return { count == 0, format ("allocations in processBlock: %lld", (long long) count) };
}
} // namespace

double outputCeiling (double inputPeak) noexcept
{
    const double chainDb = filtersMaxDb + shelvesMaxDb + midsMaxDb + compressorMaxDb + outputMaxDb;
    return inputPeak * (gainOf (chainDb) + gainOf (dryMaxDb));
}

std::vector<Verdict> judge (const std::vector<MinuteRecord>& minutes, double inputPeak, const CheckLimits& limits)
{
    if (minutes.size() < 2)
        return { { false, "the soak needs two minutes at least" } };
    return { nonFiniteVerdict (minutes), peakVerdict (minutes, inputPeak), memoryVerdict (minutes, limits),
             costVerdict (minutes, limits), probeLevelVerdict (minutes, limits), allocationVerdict (minutes, limits) };
}

} // namespace korvel::soak
