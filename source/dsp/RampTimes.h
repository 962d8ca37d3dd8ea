#pragma once

#include <algorithm>
#include <cmath>

// Every audible change is ramped or crossfaded over one of these times.
namespace korvel::ramp
{

inline constexpr double switchSeconds = 0.05;  // stages in and out, output gain, bypass, link, blends
inline constexpr double routingSeconds = 0.01; // routing transitions, the match gain
inline constexpr double slopeSeconds = 0.02;   // filter slopes, key filters in and out, the solo band
inline constexpr double ratioSeconds = 0.005;  // compressor ratio changes

// Per-sample step of a linear ramp over `seconds`; at most 1, so that a ramp never overshoots.
inline double step (double seconds, double fs) noexcept { return 1.0 / std::max (1.0, seconds * fs); }

// A ramp's length in whole samples, at least one.
inline int length (double seconds, double fs) noexcept { return std::max (1, (int) std::lround (seconds * fs)); }

} // namespace korvel::ramp
