#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel::fetknob
{

// Gain knobs (input, output): position 0..1 to dB, with a steeper lower segment.
inline constexpr double gainBreak = 0.2470134077614349;
inline constexpr double lowSlope = 97.1676;
inline constexpr double lowOffset = -60.0017;
inline constexpr double highSlope = 48.0;

inline double gainDb (double k) noexcept
{
    if (! (k > 0.0))
        return -std::numeric_limits<double>::infinity();
    if (k <= gainBreak)
        return lowSlope * k + lowOffset;
    return (std::min (k, 1.0) - 1.0) * highSlope;
}

// Typed gain to knob position; a positive entry counts as the same negative value.
inline double gainPositionFromDb (double x) noexcept
{
    if (std::isnan (x))
        return 0.0;
    x = -std::abs (x);
    if (x >= -36.0)
        return x / highSlope + 1.0;
    if (x > lowOffset)
        return (x - lowOffset) / lowSlope;
    return 0.0;
}

// Attack knob to its 1..7 display value.
inline constexpr double attackDeadZone = 0.0098;
inline constexpr double attackBow = 0.01972;

inline double attackDisplay (double k) noexcept
{
    if (k <= attackDeadZone)
        return 1.0;
    const double t = std::min (1.0, (k - attackDeadZone) / (1.0 - attackDeadZone));
    return (t * attackBow * (1.0 - t) + t) * 6.0 + 1.0;
}

inline double attackPositionFromDisplay (double v) noexcept
{
    if (std::isnan (v) || v <= 1.0)
        return 0.0;
    if (v >= 7.0)
        return 1.0;
    double lo = attackDeadZone, hi = 1.0;
    for (int i = 0; i < 40; ++i)
    {
        const double m = 0.5 * (lo + hi);
        if (v > attackDisplay (m))
            lo = m;
        else
            hi = m;
    }
    return 0.5 * (lo + hi);
}

// Release knob to its 1..7 display value.
inline double releaseDisplay (double k) noexcept { return std::clamp (k, 0.0, 1.0) * 6.0 + 1.0; }

inline double releasePositionFromDisplay (double v) noexcept
{
    if (std::isnan (v))
        return 0.0;
    return std::clamp ((v - 1.0) / 6.0, 0.0, 1.0);
}

} // namespace korvel::fetknob
