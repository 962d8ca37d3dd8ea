#pragma once

#include "fet/FetCoefficients.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

// (1 + u^m)^(-1/m) for u >= 0, the soft limit of the CV clip and the pre-saturation, per internal
// sample. The orders are small whole numbers, so u^m is a few products; far below the knee a
// short binomial series is exact to double precision; above it fast exp and log stand in for pow.
inline double fetSoftLimit (double u, double m) noexcept
{
    const int whole = (int) m;
    double um;
    if (whole == m && whole >= 1 && whole <= 16)
    {
        um = u;
        for (int i = 1; i < whole; ++i)
            um *= u;
    }
    else
    {
        um = fastmath::pow (std::max (u, 1e-300), m);
    }
    const double a = -1.0 / m;
    if (um < 1e-4)
        return 1.0 + a * um * (1.0 + (a - 1.0) * 0.5 * um * (1.0 + (a - 2.0) / 3.0 * um));
    return fastmath::exp (a * fastmath::log1p (std::min (um, 1e300)));
}

// Gain cell and its amplifier for one internal sample: the divider with its
// nonlinearity, the CV clip, the harmonic polynomial and the output rails.
// Built once per internal sample, applied to every channel.
class FetGainCell
{
public:
    // g: the cell gain; scale: the harmonic scale at its CV; clipAmount: the CV clip's share.
    FetGainCell (const FetCoefficients& c, double g, double scale, double clipAmount) noexcept
        : co (c)
    {
        w = c.r0 / g;
        hs = c.h * scale;
        const double cg = 1.0 + c.capGrow * (1.0 - scale);
        we = c.wb + (1.0 - c.wb) * std::clamp ((g - 1.0) * c.invR0Minus1, 0.0, 1.0);
        lo = -c.h * c.stage.railLo * cg;
        hi = c.h * c.stage.railHi * cg;
        aj = clipAmount;
    }

    double process (double x) const noexcept
    {
        const double root = std::sqrt (std::max (0.0, 4.0 * (w - 1.0) * co.kc * x + w * w));
        double y = 2.0 * co.r0 * x / (root + w);

        if (aj > 0.0)
        {
            const double z2 = std::abs (y) / (co.clipT * co.h);
            if (z2 > 0.001)
                y += (y * fetSoftLimit (z2, co.clipN) - y) * aj;
        }

        const auto& st = co.stage;
        const double u = std::clamp (y * co.invH, -st.uMin, st.uMax);
        const double u2 = u * u, u4 = u2 * u2;
        y += hs * u2 * ((st.c3 + st.c5 * u2 + st.c7 * u4) * u + (st.c2 + st.c4 * u2 + st.c6 * u4) * we);
        return std::clamp (y, lo, hi);
    }

private:
    const FetCoefficients& co;
    double w = 1.0, hs = 0.0, we = 1.0, lo = -1.0, hi = 1.0, aj = 0.0;
};

// Level-dependent pre-distortion ahead of the cell, with optional soft saturation.
inline double fetPreDistort (double x, double m, const FetCoefficients& c) noexcept
{
    double s = 1.0;
    if (c.preSat)
    {
        const double u = std::abs (x) * c.invPreSatU;
        if (u > 1e-4)
            s = fetSoftLimit (u, c.preSatM);
    }
    return x + s * m * x * x;
}

} // namespace korvel
