#pragma once

#include <cmath>

// The display's frequency axis, shared by the response curves, the key curve, the analyzer and
// the editor's plot: 20 Hz at 0 to 20 kHz at 1, logarithmic.
namespace korvel::axis
{

inline constexpr double lowHz = 20.0;
inline constexpr double span = 1000.0; // 20 kHz / 20 Hz

inline double frequency (double fraction) noexcept { return lowHz * std::pow (span, fraction); }

inline double fraction (double hz) noexcept { return std::log (hz / lowHz) / std::log (span); }

} // namespace korvel::axis
