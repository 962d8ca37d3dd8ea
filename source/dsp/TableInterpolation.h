#pragma once

#include <array>
#include <cstddef>

namespace korvel
{

// A table over positions 0..N-1 read with linear interpolation; positions outside (and NaN)
// read the nearest end.
template <std::size_t N>
double interpolateTable (const std::array<double, N>& table, double position) noexcept
{
    if (! (position > 0.0))
        return table.front();
    if (position >= static_cast<double> (N - 1))
        return table.back();
    const auto i = static_cast<std::size_t> (position);
    return table[i] + (position - static_cast<double> (i)) * (table[i + 1] - table[i]);
}

} // namespace korvel
