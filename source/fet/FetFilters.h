#pragma once

#include "dsp/Biquad.h"

namespace korvel
{

// High-pass at normalised angle w (radians per sample) with alpha = sin w / alphaDivisor.
Biquad designFetHighPass (double w, double alphaDivisor) noexcept;

// First-order section (a0 = 1).
struct FetOnePole
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;

    // Bilinear high-pass at fc, prewarped.
    static FetOnePole highPass (double fc, double fs) noexcept;
};

struct FetOnePoleState
{
    double x1 = 0.0, y1 = 0.0;

    double process (const FetOnePole& c, double x) noexcept
    {
        const double y = c.b0 * x + c.b1 * x1 - c.a1 * y1;
        x1 = x;
        y1 = y;
        return y;
    }
    double sum() const noexcept { return x1 + y1; }
};

} // namespace korvel
