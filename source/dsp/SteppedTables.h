#pragma once
// Stepped tables (switch frequencies, element values) interpolate geometrically: a fractional step
// index maps to a value between its neighbours on a log scale, and back.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace korvel
{

template <std::size_t Size>
double valueAtStep (const std::array<double, Size>& hz, double index) noexcept
{
    index = std::clamp (index, 0.0, static_cast<double> (Size - 1));
    const int i = std::min (static_cast<int> (index), static_cast<int> (Size) - 2);
    return hz[i] * std::pow (hz[i + 1] / hz[i], index - i);
}

template <std::size_t Size>
double stepOfValue (const std::array<double, Size>& hz, double f) noexcept
{
    if (! (f > hz.front()))
        return 0.0;
    if (f >= hz.back())
        return static_cast<double> (Size - 1);
    int i = 0;
    while (i < static_cast<int> (Size) - 2 && f >= hz[i + 1])
        ++i;
    return i + std::log (f / hz[i]) / std::log (hz[i + 1] / hz[i]);
}

} // namespace korvel
