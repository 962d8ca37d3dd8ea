#pragma once

// What the benchmark, the profiler, the soak and the memory test read of their own process: the
// calling thread's CPU time and the resident memory.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace korvel::usage
{

// CPU time of the calling thread: unlike the wall clock it leaves out the time the thread waited
// for a core, so a loaded machine changes it little.
inline double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// VmRSS from /proc/self/status in KiB, or -1 when it cannot be read.
inline long residentKiB() noexcept
{
    std::FILE* status = std::fopen ("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    long kib = -1;
    char line[256];
    while (std::fgets (line, sizeof (line), status) != nullptr)
        if (std::strncmp (line, "VmRSS:", 6) == 0)
        {
            kib = std::strtol (line + 6, nullptr, 10);
            break;
        }
    std::fclose (status);
    return kib;
}

} // namespace korvel::usage
