/*
 * Turns a mode's ln rho grid into lookup tables over the control voltage. build() samples lnRho()
 * at 4096 evenly spaced CVs, converts each value to a gain of referenceDivider / (1 + rho), and
 * derives the two scales from that gain in dB. railCv() searches the finished gain table, so
 * build() must run first.
 */
#include "fet/model/FetGainLaw.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel
{

namespace
{
// Piecewise-linear breakpoint curve: v0 above db0, vLast below dbLast.
double breakpointValue (const std::array<double, 6>& db, const std::array<double, 6>& val, double level)
{
    if (level >= db[0])
        return val[0];
    for (int i = 0; i < 5; ++i)
        if (level >= db[(size_t) i + 1])
        {
            // With points of 1 at -9 dB and 0.85 at -12 dB, a level of -10.5 gives t = 0.5 and a
            // result of 0.925.
            const double t = (level - db[(size_t) i]) / (db[(size_t) i + 1] - db[(size_t) i]);
            return val[(size_t) i] + (val[(size_t) i + 1] - val[(size_t) i]) * t;
        }
    return val[5];
}
} // namespace

double FetGainLaw::lnRho (const FetGainLawDesign& design, double v) noexcept
{
    std::array<double, 13> y = design.lnRho;
    for (size_t j = 1; j < y.size(); ++j)
        y[j] = std::max (y[j], y[j - 1]);

    std::array<double, 12> s {};
    for (size_t j = 0; j < 12; ++j)
        s[j] = (y[j + 1] - y[j]) / design.dv;

    std::array<double, 13> m {};
    m[0] = s[0];
    m[12] = s[11];
    // The harmonic mean of the neighbouring slopes keeps the cubic from overshooting; slopes 1 and
    // 3 give 1.5. The test yields 0 where a side is flat, which also avoids 0 / 0.
    for (size_t j = 1; j < 12; ++j)
        m[j] = s[j - 1] * s[j] > 0.0 ? 2.0 * s[j - 1] * s[j] / (s[j - 1] + s[j]) : 0.0;

    const double x = (v - design.v0) / design.dv;
    if (x <= 0.0)
        return y[0] + m[0] * (v - design.v0);
    if (x >= 12.0)
        return y[12] + m[12] * (v - (design.v0 + 12.0 * design.dv));

    const int j = std::min (11, (int) x);
    const double t = x - j, t2 = t * t, t3 = t2 * t;
    const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
    const double h10 = t3 - 2.0 * t2 + t;
    const double h01 = -2.0 * t3 + 3.0 * t2;
    const double h11 = t3 - t2;
    return h00 * y[(size_t) j] + h10 * design.dv * m[(size_t) j] + h01 * y[(size_t) j + 1]
        + h11 * design.dv * m[(size_t) j + 1];
}

void FetGainLaw::build (const FetGainLawDesign& design)
{
    // The axis reaches 6 dv below the grid and 6 dv above it: with v0 = 0 and dv = 0.02 it runs
    // from -0.12 to 0.36.
    axisStart = design.v0 - 6.0 * design.dv;
    axisStep = 24.0 * design.dv / 4095.0;
    invStep = 1.0 / axisStep;
    idleCv = design.idleCv;
    referenceDivider = 1.0 + std::exp (lnRho (design, design.referenceCv));

    const double idleGain = referenceDivider / (1.0 + std::exp (lnRho (design, design.idleCv)));
    const double idleDb = 20.0 * std::log10 (idleGain);

    for (int k = 0; k < tableSize; ++k)
    {
        const double v = axisStart + k * axisStep;
        const double g = referenceDivider / (1.0 + std::exp (lnRho (design, v)));
        gainTable[(size_t) k] = (float) g;
        harmonicTable[(size_t) k] = (float) breakpointValue (design.hScaleDb, design.hScaleV,
                                                             20.0 * std::log10 (std::max (g, 1e-9)));
        preTable[(size_t) k] = (float) breakpointValue (design.preFadeDb, design.preFadeV,
                                                        20.0 * std::log10 (g) - idleDb);
    }
}

double FetGainLaw::railCv (double railDb) const noexcept
{
    if (std::isnan (railDb))
        return std::numeric_limits<double>::infinity();

    const Point idle = at (idleCv);
    const double target = std::pow (10.0, -railDb / 20.0) * gain (idle);
    for (int k = idle.i; k < tableSize - 1; ++k)
    {
        const double a = gainTable[(size_t) k], b = gainTable[(size_t) k + 1];
        if (b <= target)
        {
            // A flat segment has no slope to divide by, and the clamp covers a start already below
            // the target.
            const double t = a > b ? (a - target) / (a - b) : 0.0;
            return axisStart + (k + std::clamp (t, 0.0, 1.0)) * axisStep;
        }
    }
    // The gain never falls far enough, so the end of the axis serves as the rail.
    return axisStart + (tableSize - 1) * axisStep;
}

} // namespace korvel
