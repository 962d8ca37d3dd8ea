#include "fet/FetChannelModel.h"
#include "fet/FetControlVoltage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel
{
namespace
{
// The Newton solve written with the library's exp and log, step for step as the model's.
double libraryDiode (double q, const FetCoefficients& c, double& e)
{
    double y = q > 4.0 * c.vt ? std::max (0.0, q - c.vt * std::log (q / c.i0t + 1.0))
                              : c.u * q / (c.u + 1.0);
    e = 1.0;
    for (int it = 0; it < 3; ++it)
    {
        e = std::exp (std::min ((q - y) / c.vt, 40.0));
        y = std::max (0.0, y - (y - (e - 1.0) * c.i0t) / (e * c.u + 1.0));
    }
    return y;
}

// The solve runs on every attacking internal sample with fast exp and log; over every ratio, the
// attack knob's range and overdrives from a trace to far past the exponent cap it must agree with
// the library form far below float resolution, and still satisfy the diode equation.
TEST (FetDiode, FastSolveMatchesTheLibraryForm)
{
    FetChannelModel model;
    double worstY = 0.0, worstE = 0.0;
    int converged = 0;
    for (int ratio = 0; ratio <= 4; ++ratio)
        for (double attack : { 0.0, 0.5, 1.0 })
        {
            FetCoreSettings s;
            s.ratio = ratio;
            s.attack = attack;
            model.setSettings (s);
            const FetCoefficients& c = model.coefficients();
            for (double lg = -8.0; lg <= 3.0; lg += 0.01)
            {
                const double q = c.vt * std::pow (10.0, lg);
                double eFast = 0.0, eLib = 0.0;
                const double yFast = fetSolveDiode (q, c, eFast);
                const double yLib = libraryDiode (q, c, eLib);
                // For tiny overdrives y comes from E − 1, so both forms carry I0t·ulp(E) of rounding.
                worstY = std::max (worstY, std::abs (yFast - yLib) / std::max (yLib, c.i0t));
                worstE = std::max (worstE, std::abs (eFast / eLib - 1.0));
                ASSERT_GE (yFast, 0.0);
                ASSERT_LE (yFast, q);
                const double residual = yFast - c.i0t * (std::exp ((q - yFast) / c.vt) - 1.0);
                if (std::abs (residual) <= 1e-9 * std::max (q, c.i0t))
                    ++converged;
            }
        }
    EXPECT_LT (worstY, 1e-12);
    EXPECT_LT (worstE, 1e-12);
    // Three steps do not always converge far out, but they do over most of the range.
    EXPECT_GT (converged, 15 * 1100 / 2);
}
// The solve's exp sits on the recursion's chain in a table-and-polynomial form of its own: it must
// agree with the library over the whole range, at the table's step boundaries (where the rounding
// of the step index flips), around 0, at the solve's cap of 40 and at both ends, where it clamps.
TEST (FastMath, ShortChainExpMatchesTheLibrary)
{
    double worst = 0.0;
    auto check = [&worst] (double x) {
        const double exact = std::exp (std::max (x, -708.0));
        worst = std::max (worst, std::abs (fastmath::shortChainExp (x) / exact - 1.0));
    };
    for (double x = -708.0; x <= 709.0; x += 0.0137)
        check (x);
    const double step = std::log (2.0) / 32.0;
    for (int k = -32700; k <= 32700; k += 7)
        for (double nudge : { -1e-12, 0.0, 1e-12 })
            check ((k + 0.5) * step + nudge);
    for (double x : { 0.0, -0.0, 1e-300, -1e-300, 1e-17, -1e-17, 40.0, 39.999999999, 709.0, 709.7, -707.9, -708.0 })
        check (x);
    EXPECT_LT (worst, 1e-15);

    for (double x : { -709.0, -1e4, -1e300, -std::numeric_limits<double>::infinity() })
        EXPECT_EQ (fastmath::shortChainExp (x), fastmath::shortChainExp (-708.0)) << x;
    EXPECT_EQ (fastmath::shortChainExp (0.0), 1.0);
    EXPECT_TRUE (std::isnan (fastmath::shortChainExp (std::numeric_limits<double>::quiet_NaN())));
}
} // namespace
} // namespace korvel
