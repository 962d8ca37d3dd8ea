#pragma once
// Stepped tables (switch frequencies, element values) interpolate geometrically: a fractional step
// index maps to a value between its neighbours on a log scale, and back.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace korvel
{

// A switch position, kept on the table's steps.
template <std::size_t Size>
constexpr int32_t clampToStep (int32_t index, const std::array<double, Size>&) noexcept
{
    return std::clamp<int32_t> (index, 0, static_cast<int32_t> (Size - 1));
}

template <std::size_t Size>
double valueAtStep (const std::array<double, Size>& hz, double index) noexcept
{
    index = std::clamp (index, 0.0, static_cast<double> (Size - 1));
    const auto i = std::min (static_cast<std::size_t> (index), Size - 2);
    return hz[i] * std::pow (hz[i + 1] / hz[i], index - static_cast<double> (i));
}

template <std::size_t Size>
double stepOfValue (const std::array<double, Size>& hz, double f) noexcept
{
    if (! (f > hz.front()))
        return 0.0;
    if (f >= hz.back())
        return static_cast<double> (Size - 1);
    std::size_t i = 0;
    while (i + 2 < Size && f >= hz[i + 1])
        ++i;
    return static_cast<double> (i) + std::log (f / hz[i]) / std::log (hz[i + 1] / hz[i]);
}

} // namespace korvel
