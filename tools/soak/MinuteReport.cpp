/*
 * Turns finished minute records into text, either a console line or a CSV table. Both share the dB
 * conversion for the peak but differ in units: the console shows percent and MiB, the CSV keeps
 * cost as a fraction and memory in KiB.
 */
#include "soak/MinuteReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace korvel::soak
{

namespace
{
// The floor turns a gain of 0 into -600 dB, so a silent minute prints a number instead of minus
// infinity.
double dbOf (double gain) { return 20.0 * std::log10 (std::max (gain, 1e-30)); }
} // namespace

std::string minuteLine (const MinuteRecord& m)
{
    char line[256];
    std::snprintf (line, sizeof (line),
                   "minute %3d: peak %+6.1f dBFS, non-finite %lld, RSS %.1f MiB, cost %.3f %% (probe %.3f %%, level %.2f dBFS), idle %.1f s, allocations %lld",
                   m.minute, dbOf (m.peak), (long long) m.nonFinite, (double) m.residentKiB / 1024.0, 100.0 * m.cost,
                   100.0 * m.probeCost, m.probeLevelDb, m.idleSeconds, (long long) m.allocations);
    return line;
}

bool writeCsv (const std::string& path, const std::vector<MinuteRecord>& minutes)
{
    // Closes the file on each return path; unique_ptr does not call fclose for a null pointer.
    const std::unique_ptr<std::FILE, int (*) (std::FILE*)> file (std::fopen (path.c_str(), "w"), &std::fclose);
    if (file == nullptr)
        return false;
    // The column order is repeated in the row format below, so change both together.
    std::fprintf (file.get(), "minute,samples,non_finite,peak_dbfs,rss_kib,cost,probe_cost,probe_level_dbfs,idle_seconds,allocations\n");
    for (const auto& m : minutes)
        std::fprintf (file.get(), "%d,%lld,%lld,%.3f,%ld,%.6f,%.6f,%.4f,%.3f,%lld\n", m.minute, (long long) m.samples,
                      (long long) m.nonFinite, dbOf (m.peak), m.residentKiB, m.cost, m.probeCost, m.probeLevelDb,
                      m.idleSeconds, (long long) m.allocations);
    return std::ferror (file.get()) == 0;
}

} // namespace korvel::soak
