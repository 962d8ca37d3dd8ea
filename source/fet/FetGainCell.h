#pragma once

#include "dsp/FastMath.h"
#include "fet/FetCoefficients.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

// The series of (1 + um)^a far below the knee (um < 1e-4), exact to double precision there.
inline double fetSoftLimitSeries (double um, double a) noexcept
{
    return 1.0 + a * um * (1.0 + (a - 1.0) * 0.5 * um * (1.0 + (a - 2.0) / 3.0 * um));
}

// The soft limit's orders are small whole numbers, so u^m is a few products.
inline bool fetWholeOrder (double m) noexcept
{
    const int whole = (int) m;
    return whole == m && whole >= 1 && whole <= 16;
}

// (1 + u^m)^(-1/m) for u >= 0, the soft limit of the CV clip and the pre-saturation, per internal
// sample. Above the series' range fast exp and log stand in for pow.
inline double fetSoftLimit (double u, double m) noexcept
{
    double um;
    if (fetWholeOrder (m))
    {
        um = u;
        for (int i = 1, whole = (int) m; i < whole; ++i)
            um *= u;
    }
    else
    {
        um = fastmath::pow (std::max (u, 1e-300), m);
    }
    const double a = -1.0 / m;
    if (um < 1e-4)
        return fetSoftLimitSeries (um, a);
    return fastmath::exp (a * fastmath::log1p (std::min (um, 1e300)));
}

// Gain cell and its amplifier: level-dependent pre-distortion (with optional soft saturation),
// the divider with its nonlinearity, the CV clip, the harmonic polynomial and the output rails.
// Each stage is a plain function of one sample, so that the chunk loops built from them vectorise;
// the rare branches (saturation above the series' range, an engaged CV clip) are redone per sample.
struct FetGainCell
{
    // Values of one internal sample shared by the channels, from the cell gain and the harmonic
    // scale at its CV.
    struct Sample
    {
        double w = 1.0, hs = 0.0, we = 1.0, lo = -1.0, hi = 1.0;
    };

    static Sample sample (const FetCoefficients& c, double g, double scale) noexcept
    {
        Sample s;
        s.w = c.r0 / g;
        s.hs = c.h * scale;
        const double cg = 1.0 + c.capGrow * (1.0 - scale);
        // The vectorising clamp: the library's, with constant bounds, keeps this loop scalar.
        s.we = c.wb + (1.0 - c.wb) * fastmath::clamp ((g - 1.0) * c.invR0Minus1, 0.0, 1.0);
        s.lo = -c.h * c.stage.railLo * cg;
        s.hi = c.h * c.stage.railHi * cg;
        return s;
    }

    static double preDistort (double x, double s, double m) noexcept { return x + s * m * x * x; }

    static double divide (const FetCoefficients& c, double w, double x) noexcept
    {
        const double root = std::sqrt (std::max (0.0, 4.0 * (w - 1.0) * c.kc * x + w * w));
        return 2.0 * c.r0 * x / (root + w);
    }

    static double clip (const FetCoefficients& c, double y, double aj) noexcept
    {
        const double z2 = std::abs (y) / (c.clipT * c.h);
        if (z2 > 0.001)
            y += (y * fetSoftLimit (z2, c.clipN) - y) * aj;
        return y;
    }

    static double shape (const FetCoefficients& c, double y, double hs, double we, double lo, double hi) noexcept
    {
        const auto& st = c.stage;
        const double u = std::clamp (y * c.invH, -st.uMin, st.uMax);
        const double u2 = u * u, u4 = u2 * u2;
        y += hs * u2 * ((st.c3 + st.c5 * u2 + st.c7 * u4) * u + (st.c2 + st.c4 * u2 + st.c6 * u4) * we);
        return std::clamp (y, lo, hi);
    }

    static double process (const FetCoefficients& c, const Sample& s, double x, double aj) noexcept
    {
        double y = divide (c, s.w, x);
        if (aj > 0.0)
            y = clip (c, y, aj);
        return shape (c, y, s.hs, s.we, s.lo, s.hi);
    }
};

// Pre-distortion factor s of one sample: the soft saturation when enabled, else 1.
inline double fetPreSaturation (double x, const FetCoefficients& c) noexcept
{
    if (! c.preSat)
        return 1.0;
    const double u = std::abs (x) * c.invPreSatU;
    return u > 1e-4 ? fetSoftLimit (u, c.preSatM) : 1.0;
}

// Level-dependent pre-distortion ahead of the cell, with optional soft saturation.
inline double fetPreDistort (double x, double m, const FetCoefficients& c) noexcept
{
    return FetGainCell::preDistort (x, fetPreSaturation (x, c), m);
}

} // namespace korvel
