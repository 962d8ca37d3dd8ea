#pragma once

// The soak's seeded random numbers (splitmix64): one seed gives the same run with any standard
// library, which the standard distributions do not promise.

#include <cmath>
#include <cstdint>

namespace korvel::soak
{

class SoakRandom
{
public:
    explicit SoakRandom (uint64_t seed)
        : state (seed)
    {}

    uint64_t next() noexcept
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // In [0, 1).
    double uniform() noexcept { return (double) (next() >> 11) * 0x1.0p-53; }
    double uniform (double lo, double hi) noexcept { return lo + (hi - lo) * uniform(); }
    // Spread evenly in octaves, for frequencies and durations.
    double logUniform (double lo, double hi) noexcept { return lo * std::pow (hi / lo, uniform()); }
    // In [0, n).
    int below (int n) noexcept { return (int) (uniform() * n); }
    bool chance (double p) noexcept { return uniform() < p; }
    // The wait until the next of some events that come on average every `mean` (a Poisson process).
    double wait (double mean) noexcept { return -mean * std::log1p (-uniform()); }

private:
    uint64_t state;
};

} // namespace korvel::soak
