#pragma once

// The curve plot's axes and grid, in design units: logarithmic 20 Hz .. 20 kHz across the plot,
// the dB range above and below the centre line.

#include "editor/DesignLayout.h"

#include <array>
#include <cmath>
#include <vector>

namespace korvel::curve
{
inline constexpr float plotLeft = 294.0f;
inline constexpr float plotWidth = 1261.0f;
inline constexpr float centreY = 188.0f;
inline constexpr float halfSpan = 143.0f;

inline constexpr std::array<double, 9> gridFrequencies { 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000 };

inline float xForFrequency (double hz) noexcept
{
    return plotLeft + plotWidth * (float) (std::log (hz / 20.0) / std::log (1000.0));
}

inline float yForDb (double db, double range) noexcept
{
    const double v = db / range;
    return centreY - halfSpan * (float) (v < -3.0 ? -3.0 : (v > 3.0 ? 3.0 : v));
}

// Grid levels from -R to +R: steps of 12 above a range of 24.5, else 6.
inline std::vector<double> gridLevels (double range)
{
    const double step = range > 24.5 ? 12.0 : 6.0;
    std::vector<double> levels;
    for (double v = -range; v <= range + 0.01; v += step)
        levels.push_back (v);
    return levels;
}

// A stored dB range kept to 12 .. 36.
inline double clampDbRange (double range) noexcept
{
    return std::isfinite (range) ? (range < 12.0 ? 12.0 : (range > 36.0 ? 36.0 : range)) : 24.0;
}
} // namespace korvel::curve
