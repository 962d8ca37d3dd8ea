#pragma once

// The curve plot's axes and grid, in design units: logarithmic 20 Hz .. 20 kHz across the plot,
// the dB range above and below the centre line.

#include "core/engine/curve/DisplayAxis.h"
#include "editor/frame/DesignLayout.h"

#include <array>
#include <cmath>
#include <vector>

namespace korvel::curve
{
inline constexpr float plotLeft = (float) layout::plotBox.x;
inline constexpr float plotWidth = (float) layout::plotBox.w;
inline constexpr float centreY = (float) layout::plotBox.y + (float) layout::plotBox.h * 0.5f;
// The +-range lines stay this far inside the plot's top and bottom.
inline constexpr float levelInset = 6.0f;
inline constexpr float halfSpan = (float) layout::plotBox.h * 0.5f - levelInset;

// The dB range the plot shows above and below its centre line.
inline constexpr double minDbRange = 12.0, defaultDbRange = 24.0, maxDbRange = 36.0;

inline constexpr std::array<double, 9> gridFrequencies { 30, 50, 100, 200, 500, 1000, 2000, 5000, 10000 };

inline float xForFrequency (double hz) noexcept
{
    return plotLeft + plotWidth * (float) axis::fraction (hz);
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

// A stored dB range kept to its limits.
inline double clampDbRange (double range) noexcept
{
    return std::isfinite (range) ? (range < minDbRange ? minDbRange : (range > maxDbRange ? maxDbRange : range))
                                 : defaultDbRange;
}
} // namespace korvel::curve
