#pragma once

// Two doubles as one SSE vector, for running two channels' recursions as the lanes of one
// register. Comparisons give a Mask2 (all bits set where true) for the vector `?:`.

#include <cfloat>

namespace korvel
{

typedef double Vec2 __attribute__ ((vector_size (16)));
typedef long long Mask2 __attribute__ ((vector_size (16)));

// The value-generic helpers below read the same for a double and for a Vec2, so that one
// recursion body serves a single channel and a pair.
template <typename V>
inline V splat (double x) noexcept
{
    if constexpr (sizeof (V) == sizeof (double))
        return x;
    else
        return V { x, x };
}

// std::clamp's choice per lane (a NaN passes through).
template <typename V>
[[gnu::always_inline]] inline V clampLanes (V v, double lo, double hi) noexcept
{
    const V low = splat<V> (lo), high = splat<V> (hi);
    return v < low ? low : (high < v ? high : v);
}

// Magnitudes below the smallest normal double become +0, per lane.
template <typename V>
[[gnu::always_inline]] inline V flushDenormalLanes (V x) noexcept
{
    const V size = x < splat<V> (0.0) ? -x : x;
    return size < splat<V> (DBL_MIN) ? splat<V> (0.0) : x;
}

} // namespace korvel
