#pragma once

#include "dsp/FastMath.h"
#include "fet/FetCoefficients.h"

#include <algorithm>

namespace korvel
{

// Diode-limited charge y >= 0 for overdrive q > 0: y = I0t (exp ((q - y) / Vt) - 1), by three Newton
// steps; also returns E = exp ((q - y) / Vt) of the last step.
[[gnu::always_inline]] inline double fetSolveDiode (double q, const FetCoefficients& c, double& e) noexcept
{
    double y = q > 4.0 * c.vt ? std::max (0.0, q - c.vt * fastmath::log (q / c.i0t + 1.0))
                              : c.u * q / (c.u + 1.0);
    e = 1.0;
    for (int it = 0; it < 3; ++it)
    {
        e = fastmath::shortChainExp (std::min ((q - y) * c.invVt, 40.0));
        y = std::max (0.0, y - (y - (e - 1.0) * c.i0t) / (e * c.u + 1.0));
    }
    return y;
}

} // namespace korvel
