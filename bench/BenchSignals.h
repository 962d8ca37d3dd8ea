#pragma once

#include "dsp/MathConstants.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace korvel::bench
{
constexpr int blockSize = 512;

// A program-like test signal: two tones and a little noise, about -12 dBFS.
inline std::vector<float> testSignal (int n, double fs, unsigned seed = 1)
{
    std::vector<float> x ((size_t) n);
    unsigned state = seed;
    for (int i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double noise = ((state >> 9) / 8388608.0 - 0.5) * 0.02;
        x[(size_t) i] = (float) (0.2 * std::sin (2 * pi * 110.0 * i / fs) + 0.05 * std::sin (2 * pi * 3100.0 * i / fs) + noise);
    }
    return x;
}

// Seconds of audio processed per CPU second.
inline void reportRealtime (benchmark::State& state, double fs, int samplesPerIteration)
{
    state.counters["realtime_x"] = benchmark::Counter ((double) samplesPerIteration / fs,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace korvel::bench
