/*
 * Moves the release and program states through one silent tick without running its samples.
 * prepare turns the per-sample rates into rates for a whole and a half tick; advance applies step
 * with both, combines the results and then derives the gain. prepare must be repeated whenever the
 * coefficients or the tick length change.
 */
#include "fet/FetRestingCv.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
// Compounds a per-sample rate: 0.1 over 2 samples gives 1 - 0.9 * 0.9 = 0.19, not 0.2.
double overSamples (double rate, int samples) noexcept
{
    return 1.0 - std::pow (1.0 - rate, samples);
}

double approach (double x, double target, double rise, double fall) noexcept
{
    return x + (target - x) * (target > x ? rise : fall);
}
} // namespace

FetRestingCv::Rates FetRestingCv::ratesFor (const FetCoefficients& c, int samples) noexcept
{
    Rates r;
    r.samples = samples;
    r.x = overSamples (c.cX, samples);
    r.y = overSamples (c.cY, samples);
    r.z = overSamples (c.cZ, samples);
    r.zUp = overSamples (c.cZupAll, samples);
    r.zDn = overSamples (c.cZdnAll, samples);
    r.zrUp = overSamples (c.cZrUpAll, samples);
    r.zrDn = overSamples (c.cZrDnAll, samples);
    r.z1 = overSamples (c.cZ1All, samples);
    r.z1a = overSamples (c.cZ1aAll, samples);
    return r;
}

void FetRestingCv::prepare (const FetCoefficients& c, int internalSamples) noexcept
{
    whole = ratesFor (c, internalSamples);
    // The division truncates, so internalSamples must be even for two half steps to span the whole
    // tick.
    half = ratesFor (c, internalSamples / 2);
}

bool FetRestingCv::attackSleeps (const FetCvState& s, const FetCoefficients& c) noexcept
{
    return c.a + c.b * (c.vk + c.kap * (c.vi + s.d - c.vk)) >= 0.0;
}

// The recursion of one internal sample with no signal (FetControlVoltage.cpp), over r.samples.
void FetRestingCv::step (FetCvState& s, const FetCoefficients& c, const Rates& r) noexcept
{
    // A larger divisor slows the release. It depends on the state, so its rate cannot be
    // precomputed in ratesFor.
    const double by = c.all ? 1.0 + c.kRsAll * c.kzb * s.z + c.kRzAll * s.zs : 1.0 + c.kRz * s.z;
    const double d = s.d;
    const double dNew = d - (d * overSamples (c.cR / by, r.samples) + (d - s.pk) * r.x);
    if (! c.all)
    {
        // This is a level, not a step, so it uses the single-sample rates cX and cR even over a
        // long tick.
        const double above = std::max ((c.vi - c.vk + d - (d - s.pk) * c.cX) * by - d * c.cR, 0.0);
        const double w = c.kz * above / (by + above * c.nz);
        s.z = w * r.z + s.z * (1.0 - r.z);
    }
    if (c.cX > 0.0)
        s.pk += (d - s.pk) * r.y;
    if (c.all)
    {
        const double over = std::max (c.vi + dNew - c.vk, 0.0);
        s.zr = approach (s.zr, 0.0, r.z1a, r.z1);
        // Follows the zr just decayed above, so the order of these lines matters.
        s.z = approach (s.z, s.zr / (s.zr + 1.0), r.zUp, r.zDn);
        s.zs = approach (s.zs, over / (over + c.zrSatAll), r.zrUp, r.zrDn);
    }
    s.d = dNew;
}

void FetRestingCv::advance (FetCvState& s, const FetCoefficients& c, const FetGainLaw& law) const noexcept
{
    FetCvState once = s, twice = s;
    step (once, c, whole);
    step (twice, c, half);
    step (twice, c, half);
    // Halving the step halves the leading error, so doubling the finer result cancels it: 0.52
    // from two halves and 0.54 from one step give 0.50.
    const auto extrapolate = [] (double two, double one) { return 2.0 * two - one; };
    s.d = extrapolate (twice.d, once.d);
    s.z = extrapolate (twice.z, once.z);
    s.pk = extrapolate (twice.pk, once.pk);
    s.zr = extrapolate (twice.zr, once.zr);
    s.zs = extrapolate (twice.zs, once.zs);
    // Extrapolation can overshoot, so the clamp comes before the gain is read from the state.
    fetClampToRail (s, c);
    s.g = law.gain (law.at (s.total (c)));
}

} // namespace korvel
