#include "fet/FetControlVoltage.h"
#include "dsp/FastMath.h"
#include "fet/FetGainCell.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
inline double approach (double x, double target, double rise, double fall) noexcept
{
    return x + (target - x) * (target > x ? rise : fall);
}

// Inlined so that it is compiled with the recursion's instruction set. `all` is c.all, made a
// constant so that each mode gets a loop of its own without relying on the compiler to split it.
// `g0` is the gain law at `at`.
template <bool all>
[[gnu::always_inline]] inline void attack (FetCvState& s, const FetCoefficients& c, const FetGainLaw& law, FetGainLaw::Point at,
                                           double g0, double level) noexcept
{
    const double ad = 1.0 / (1.0 + c.kzb * s.z);
    double gs = law.gainSlope (at);
    const double driven = g0 * level;

    if (all)
        s.hold = c.cPkU >= 1.0 ? std::max ((1.0 - c.cPk) * s.hold, driven)
                               : approach (s.hold, driven, c.cPkU, c.cPk);

    double q = (driven - (c.a + c.b * (c.vk + c.kap * (c.vi + s.d - c.vk))) * ad) * c.invB;

    // Below the knee the ALL mode creeps up through the gap instead.
    if (all && c.vi + s.d < c.vk)
    {
        const double e = std::clamp ((c.r0 - g0) * c.invR0Minus1, 0.0, 1.0);
        const double h = s.hold - (c.gapT + (c.gapT2 - c.gapT) * e) * ad / (1.0 + c.zGapAll * c.kzb * s.z);
        const double dNext = s.d + std::max (h, 0.0) * c.cGap;
        if (c.vi + dNext > c.vk)
        {
            s.d = c.vk - c.vi;
            const FetGainLaw::Point knee = law.at (c.vk);
            gs = law.gainSlope (knee);
            q = (law.gain (knee) * level - (c.a + c.b * c.vk) * ad) * c.invB;
        }
        else
        {
            s.d = dNext;
            q = 0.0;
        }
    }

    if (q > 0.0)
    {
        double e = 1.0;
        const double y = fetSolveDiode (q, c, e);
        // y cA X / (1 + k (eU / (eU + 1)) X^2 cA) with X = 1 / w, w = 1 + y cRm: multiplied out to a
        // single division, as the three in a row would sit on the recursion's chain.
        const double w = 1.0 + y * c.cRm;
        const double eu = e * c.u;
        const double k = ad * c.kap - level * std::min (gs, 0.0) * c.invB;
        s.d += y * c.cA * (eu + 1.0) * w / (w * w * (eu + 1.0) + k * eu * c.cA);
    }
}
// Attack, rail, release, program states and gain for one internal sample. `at` is the present
// total CV on the gain-law axis and `g0` the gain there, `level` the detector level D, `peak` the
// largest |x| over the channels after pre-distortion.
template <bool all>
[[gnu::always_inline]] inline FetCvOutput advance (FetCvState& s, const FetCoefficients& c, const FetGainLaw& law,
                                                   FetGainLaw::Point at, double g0, double level, double peak) noexcept
{
    attack<all> (s, c, law, at, g0, level);
    fetClampToRail (s, c);

    // Release, slowed down by the program states.
    const double by = all ? 1.0 + c.kRsAll * c.kzb * s.z + c.kRzAll * s.zs : 1.0 + c.kRz * s.z;
    const double d = s.d;
    const double dNew = d - (d * (c.cR / by) + (d - s.pk) * c.cX);

    if (! all)
    {
        // z is driven by the CV above the knee after the release, over = A - B / by, and saturates
        // as kz over / (1 + over nz). Multiplied through by `by`, its step waits on one division,
        // not on the release's and then the saturation's: z and d feed each other, so the
        // recursion's dependent chain holds a single division per sample.
        const double above = std::max ((c.vi - c.vk + d - (d - s.pk) * c.cX) * by - d * c.cR, 0.0);
        const double w = c.kz * above / (by + above * c.nz);
        s.z = w * c.cZ + s.z * (1.0 - c.cZ); // one step after w rather than two
    }
    if (c.cX > 0.0)
        s.pk += (d - s.pk) * c.cY;

    if (all)
    {
        const double over = std::max (c.vi + dNew - c.vk, 0.0);
        double drive = std::max (peak - c.zThrAll, 0.0) * c.invZSatAll;
        if (drive > 0.0)
            drive = fastmath::pow (std::max (drive, 1e-300), c.zPowAll);
        s.zr = approach (s.zr, drive, c.cZ1aAll, c.cZ1All);
        s.z = approach (s.z, s.zr / (s.zr + 1.0), c.cZupAll, c.cZdnAll);
        s.zs = approach (s.zs, over / (over + c.zrSatAll), c.cZrUpAll, c.cZrDnAll);
    }
    s.d = dNew;
    fetClampToRail (s, c);

    FetCvOutput out;
    out.at = law.at (s.total (c));
    out.g = law.gain (out.at);
    s.g = out.g;
    return out;
}

// `n` steps of the recursion from chunk sample `start`, leaving the position after step j at
// index[j + 1], fraction[j + 1].
template <bool all>
[[gnu::always_inline]] inline void steps (FetCvState& s, const FetCoefficients& c, const FetGainLaw& law,
                                          const FetCvChunk& chunk, int start, int n, FetGainLaw::Point& at,
                                          double& g, int* index, double* fraction) noexcept
{
    double* const preScale = chunk.preScale + start;
    double* const gain = chunk.gain + start;
    for (int j = 0; j < n; ++j)
    {
        // Only ALL's program states need the pre-distortion factor and the distorted peak.
        double peak = 0.0;
        if (all)
        {
            const double m = c.mp * law.preDistortionScale (at);
            preScale[j] = m;
            for (int ch = 0; ch < chunk.channels; ++ch)
                peak = std::max (peak, std::abs (fetPreDistort (chunk.x[ch][start + j], m, c)));
        }

        const FetCvOutput out = advance<all> (s, c, law, at, g, chunk.level[start + j], peak);
        gain[j] = out.g;
        index[j + 1] = out.at.i;
        fraction[j + 1] = out.at.f;
        at = out.at;
        g = out.g;
    }
}

// The outputs of a pass that the recursion does not read, from the positions it left: the
// pre-distortion factor (when `preScale` is given) at the position before each step, the harmonic
// scale at the one after it, and the clip share from the gain. The outputs never overlap the
// tables or each other, and saying so lets these loops vectorise.
[[gnu::always_inline]] inline void lookUp (const FetCoefficients& c, const FetGainLaw& law, const int* index,
                                           const double* fraction, const double* gain, int n,
                                           double* __restrict preScale, double* __restrict harmonicScale,
                                           double* __restrict clipAmount) noexcept
{
    if (preScale != nullptr)
        law.preDistortionScales (index, fraction, n, c.mp, preScale);
    law.harmonicScales (index + 1, fraction + 1, n, 1.0, harmonicScale);
    for (int j = 0; j < n; ++j)
        clipAmount[j] = c.clip ? fastmath::clamp ((c.gateGain - gain[j]) * c.invGateSpan, 0.0, 1.0) : 0.0;
}

// Steps per pass of the recursion: the positions it leaves for the table lookups after it live on
// the stack.
constexpr int stepsPerPass = 256;
} // namespace

// The recursion's chain of dependent steps is the model's critical path: it runs with its states in
// registers (a local copy), and in the x86-64-v3 clone its multiply-adds fuse. The coefficients are
// a local copy too: the stores of each step's results could alias the caller's, which would have
// every step load them again. Outputs that nothing in the recursion reads (the harmonic scale, the
// clip share, and outside ALL the pre-distortion factor) are looked up in a loop after it, from the
// gain-law position each step leaves.
KORVEL_VECTOR_CLONES
void fetAdvanceCv (FetCvState& state, const FetCoefficients& coefficients, const FetGainLaw& law,
                   const FetCvChunk& chunk) noexcept
{
    const FetCoefficients c = coefficients;
    FetCvState s = state;
    // Each step leaves the next one its position on the gain law and the gain there.
    FetGainLaw::Point at = law.at (s.total (c));
    double g = law.gain (at);
    // Position before the pass's step j at [j], after it at [j + 1].
    int index[stepsPerPass + 1];
    double fraction[stepsPerPass + 1];
    for (int start = 0; start < chunk.count; start += stepsPerPass)
    {
        const int n = std::min (stepsPerPass, chunk.count - start);
        index[0] = at.i;
        fraction[0] = at.f;
        if (c.all)
            steps<true> (s, c, law, chunk, start, n, at, g, index, fraction);
        else
            steps<false> (s, c, law, chunk, start, n, at, g, index, fraction);

        lookUp (c, law, index, fraction, chunk.gain + start, n, c.all ? nullptr : chunk.preScale + start,
                chunk.harmonicScale + start, chunk.clipAmount + start);
    }
    state = s;
}

} // namespace korvel
