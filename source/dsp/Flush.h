#pragma once

#include <cfloat>
#include <cmath>

namespace korvel
{

// A stage's output leaves as float: below the smallest normal float it becomes a signed zero.
inline float toFlushedFloat (double x) noexcept
{
    constexpr double smallestNormalFloat = 1.1754943508222875e-38; // 2^-126
    return static_cast<float> (x != 0.0 && std::abs (x) < smallestNormalFloat ? std::copysign (0.0, x) : x);
}

// Filter and integrator states below the smallest normal double are flushed to zero.
inline double flushDenormal (double x) noexcept
{
    return std::abs (x) < DBL_MIN ? 0.0 : x;
}

} // namespace korvel
