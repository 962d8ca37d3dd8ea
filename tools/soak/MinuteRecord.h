#pragma once

// What the soak measured in one minute of its run.

#include <cstdint>

namespace korvel::soak
{

struct MinuteRecord
{
    int minute = 0;            // from 1
    int64_t samples = 0;       // per channel: the minute's audio, the probe passage included
    int64_t nonFinite = 0;     // NaN or infinite output samples
    double peak = 0.0;         // largest finite output magnitude
    int64_t allocations = 0;   // heap allocations inside processBlock (when counted)
    long residentKiB = -1;     // VmRSS at the minute's end
    double cost = 0.0;         // processBlock's thread CPU time over the random schedule's audio time
    double probeCost = 0.0;    // the same for the probe passage: the least of its repetitions
    double probeLevelDb = 0.0; // the probe passage's output RMS, dBFS
    double idleSeconds = 0.0;  // audio the processor skipped as settled silence
};

} // namespace korvel::soak
