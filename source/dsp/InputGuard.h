#pragma once

#include <cmath>

namespace korvel
{

// Input samples this large (+80 dBFS) or larger, and non-finite ones, are treated as silence.
inline constexpr double inputLimit = 10000.0;

inline double guardedInput (double x) noexcept
{
    return std::abs (x) < inputLimit ? x : 0.0;
}

} // namespace korvel
