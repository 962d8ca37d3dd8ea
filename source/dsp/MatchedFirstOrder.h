#pragma once

#include "dsp/MathConstants.h"

#include <cmath>

namespace korvel
{

struct FirstOrderCoefficients
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
};

// First-order section for an analogue pole at wp (and a zero at wz, none when wz <= 0), both in
// rad/s: the pole maps to exp(-wp/fs), the gain is unity at DC and the analogue magnitude at Nyquist.
inline FirstOrderCoefficients matchedFirstOrder (double wz, double wp, double fs) noexcept
{
    const double p = std::exp (-wp / fs);
    const double nyquist = pi * fs;
    const double zeroPart = wz > 0.0 ? 1.0 + nyquist * nyquist / (wz * wz) : 1.0;
    const double k = std::sqrt (zeroPart / (1.0 + nyquist * nyquist / (wp * wp))) * (1.0 + p);
    return { (k + 1.0 - p) / 2.0, (1.0 - p - k) / 2.0, -p };
}

} // namespace korvel
