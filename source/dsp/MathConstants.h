#pragma once

namespace korvel
{

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double twoPi = 2.0 * pi;
// For tables built once in extended precision.
inline constexpr long double piExtended = 3.141592653589793238462643383279502884L;

} // namespace korvel
