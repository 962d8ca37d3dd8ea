#pragma once

namespace korvel
{

// Coefficients of one second-order section (a0 = 1); first-order sections leave b2 = a2 = 0.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// State of one section in transposed direct form II.
struct BiquadState
{
    double s1 = 0.0, s2 = 0.0;

    double process (const Biquad& c, double x) noexcept
    {
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    double sum() const noexcept { return s1 + s2; }
};

} // namespace korvel
