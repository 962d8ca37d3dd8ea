#pragma once

namespace korvel
{

// Second-order section (a0 = 1), transposed direct form II.
struct FetBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    // High-pass at normalised angle w (radians per sample) with α = sin w / alphaDivisor.
    static FetBiquad highPass (double w, double alphaDivisor) noexcept;
};

struct FetBiquadState
{
    double s1 = 0.0, s2 = 0.0;

    double process (const FetBiquad& c, double x) noexcept
    {
        const double y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
    double sum() const noexcept { return s1 + s2; }
};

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
