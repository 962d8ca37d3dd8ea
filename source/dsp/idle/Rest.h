#pragma once
// Settling by threshold. A stage whose input has been exactly silent for a whole tick of its own
// clock, and whose every state lies within a bound of rest, sets those states to rest: from then
// on it computes exact zeros, a fixed point the idle gate recognises. The decision is taken at the
// stage's ticks, counted on its own samples, so where a host cuts its blocks never matters.

#include "dsp/idle/SilentBlock.h"

#include <algorithm>
#include <cmath>

namespace korvel::rest
{

// The bound on what setting states to rest may change at the output: -140 dBFS.
inline constexpr double outputBound = 1e-7;

// The states a stage may set to rest are those below outputBound divided by the most gain that
// can follow them: inside the stage (its make-up and resonances, which each stage states for its
// own states) and after it, which the engine works out from the settings (gainAfterDb below).
inline double stateBound (double gainDb) noexcept { return outputBound * std::pow (10.0, -gainDb / 20.0); }

// Until the engine says otherwise, as much gain as the whole chain can add after a stage: the
// other equaliser stages' boosts, the compressor's knobs at their tops and the output gain.
inline constexpr double worstGainAfterDb = 100.0;

// Counts the exact silence a stage has heard, in whole runs that never span its ticks: a run
// with any non-zero sample starts the count again, so at a tick the count covers the tick that
// ended there exactly when every sample of it was +0.0.
class SilenceCount
{
public:
    void observe (const float* x, int n) noexcept { count (isSilentBlock (x, n), n); }
    // A run already found silent or not.
    void count (bool silent, int n) noexcept { zeros = silent ? std::min (zeros + n, longest) : 0; }
    bool heldFor (int samples) const noexcept { return zeros >= samples; }
    void clear() noexcept { zeros = 0; }

private:
    // Longer than any tick; past it the count stops changing, so a silent stage at rest is a
    // fixed point.
    static constexpr int longest = 256;
    int zeros = 0;
};

template <class Range>
double largestMagnitude (const Range& values) noexcept
{
    double largest = 0.0;
    for (const double v : values)
        largest = std::max (largest, std::abs (v));
    return largest;
}

} // namespace korvel::rest
