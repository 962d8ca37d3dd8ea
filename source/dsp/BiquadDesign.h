#pragma once

#include "dsp/Biquad.h"
#include "dsp/MathConstants.h"

#include <cmath>

namespace korvel
{

// Second-order high-pass at w radians per sample; alpha = sin w / (2 Q) sets the resonance.
inline Biquad highPassBiquad (double w, double alpha) noexcept
{
    const double c = std::cos (w);
    const double n = 1.0 / (1.0 + alpha);
    return { (1.0 + c) / 2.0 * n, -(1.0 + c) * n, (1.0 + c) / 2.0 * n, -2.0 * c * n, (1.0 - alpha) * n };
}

// First-order high-pass by the prewarped bilinear transform (b2 = a2 = 0).
inline Biquad firstOrderHighPass (double fc, double fs) noexcept
{
    const double k = 1.0 / std::tan (pi * fc / fs);
    return { k / (k + 1.0), -k / (k + 1.0), 0.0, (1.0 - k) / (k + 1.0), 0.0 };
}

} // namespace korvel
