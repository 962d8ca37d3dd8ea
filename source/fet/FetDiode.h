#pragma once

#include "dsp/FastMath.h"
#include "fet/FetCoefficients.h"

#include <algorithm>
#include <cstdint>

namespace korvel
{

// e^x for x <= 709 (below -708 the result is e^-708), agreeing with the library's to a few ulp, for
// the control-voltage recursion, which waits on every step of it. A table of 2^(j/32) leaves a
// remainder small enough for a degree-6 polynomial evaluated in pairs (Estrin), and the low part of
// the range reduction is applied as a factor that is ready before the polynomial: about half the
// dependent steps of the Taylor form.
inline double fetChainExp (double x) noexcept
{
    // clang-format off
    static constexpr double twoToJ32[32] = {
        0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
        0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
        0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
        0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
        0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
        0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
        0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
        0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
    };
    // clang-format on
    constexpr double stepsPerNeper = 46.16624130844683;      // 32 / ln 2
    constexpr double stepHi = 0.6931471803691238 / 32.0;     // 31 significant bits: k * stepHi is exact
    constexpr double stepLo = 1.9082149292705877e-10 / 32.0; // ln 2 / 32 - stepHi
    constexpr double shifter = 6755399441055744.0;           // 1.5 * 2^52: rounds to an integer in the low bits
    x = std::max (x, -708.0);
    const double kd = x * stepsPerNeper + shifter;
    const double k = kd - shifter;
    const double r = x - k * stepHi; // |r| <= ln 2 / 64
    // e^-(k stepLo), |k stepLo| < 2e-7: two terms of the series are exact to double precision.
    const double t = k * stepLo;
    const double low = 1.0 - t + 0.5 * t * t;
    const auto steps = (int64_t) (fastmath::doubleToBits (kd) - fastmath::doubleToBits (shifter));
    const uint64_t octave = (uint64_t) (steps >> 5) << 52;
    const double scale = fastmath::bitsToDouble (fastmath::doubleToBits (twoToJ32[steps & 31]) + octave) * low;
    // Taylor series to degree 6 (truncation below 4e-18 for |r| <= ln 2 / 64).
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double lowPair = (1.0 + r) + (0.5 + r * (1.0 / 6.0)) * r2;
    const double highPair = (1.0 / 24.0 + r * (1.0 / 120.0)) + (1.0 / 720.0) * r2;
    return (lowPair + highPair * r4) * scale;
}

// Diode-limited charge y >= 0 for overdrive q > 0: y = I0t (exp ((q - y) / Vt) - 1), by three Newton
// steps; also returns E = exp ((q - y) / Vt) of the last step.
[[gnu::always_inline]] inline double fetSolveDiode (double q, const FetCoefficients& c, double& e) noexcept
{
    double y = q > 4.0 * c.vt ? std::max (0.0, q - c.vt * fastmath::log (q / c.i0t + 1.0))
                              : c.u * q / (c.u + 1.0);
    e = 1.0;
    for (int it = 0; it < 3; ++it)
    {
        e = fetChainExp (std::min ((q - y) * c.invVt, 40.0));
        y = std::max (0.0, y - (y - (e - 1.0) * c.i0t) / (e * c.u + 1.0));
    }
    return y;
}

} // namespace korvel
