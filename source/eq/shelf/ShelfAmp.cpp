/*
 * Sets up the coefficients, ramps and two-channel packing for an amplifier whose per-sample
 * recursion lives in the kernel. prepare() derives what depends only on the sample rate and zeroes
 * the states; it must come before setTargets(), which needs that rate for the tilt. setTargets()
 * then jumps or starts a linear ramp, process() moves the ramped values sample by sample, and
 * endRamp() lands them on the goal. The pair functions copy two kernels into vector lanes for a
 * run and write the changed parts back.
 */
#include "eq/shelf/ShelfAmp.h"

#include "dsp/MatchedFirstOrder.h"
#include "dsp/MathConstants.h"
#include "dsp/idle/Rest.h"

#include "eq/shelf/ShelfTables.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korvel
{

namespace
{
constexpr double fluxNormHz = 1000.0;

}

double ShelfAmp::levelGain (double p)
{
    // The negated test also sends NaN to zero gain.
    if (! (p > 0.0))
        return 0.0;
    // Maps 0.05..1 to 0..19, so 0.5 gives 9 and reads levelDb[9] with no interpolation.
    const double position = std::clamp (p, 0.05, 1.0) * 20.0 - 1.0;
    // The cap keeps i + 1 in range: p = 1 gives position 19, hence i = 18, frac = 1 and the value
    // levelDb[19].
    const auto i = std::min (static_cast<size_t> (position), size_t { 18 });
    const double frac = position - static_cast<double> (i);
    const double db = shelf::levelDb[i] + frac * (shelf::levelDb[i + 1] - shelf::levelDb[i]);
    // Below 0.05 the first entry's gain shrinks linearly, so 0.025 gives half of it and the curve
    // meets zero without a jump.
    return std::pow (10.0, db / 20.0) * (p < 0.05 ? p / 0.05 : 1.0);
}

ShelfAmp::ShelfAmp()
{
    goal = Ramped { 1.0, 0.0, 0.0, 1.0, 1.0, 1.0 }; // unity, no tilt
    kernel.now = goal;
    kernel.ub0 = 1.0;
}

void ShelfAmp::clear() noexcept
{
    kernel.tiltState = 0.0;
    kernel.uz1 = kernel.uz2 = 0.0;
    kernel.dcState = 0.0;
    kernel.colourState = 0.0;
    kernel.flux = 0.0;
    // Must go with flux: a stale term would enter the next sample's difference and be scaled up by
    // fluxOut.
    kernel.fluxTermPrev = 0.0;
}

// The colour and flux states reach the output only through their squares and cubes (the flux
// terms differentiated), so they count by what those add, not by their own size.
double ShelfAmp::largestState() const noexcept
{
    using namespace shelf;
    const auto& k = kernel;
    const double c = std::abs (k.colourState), u = std::abs (k.flux);
    // The knee's divisor is at least 1, so leaving it out can only overstate the effect.
    const double colourEffect = (std::abs (tube2) + std::abs (tube3) * c) * c * c;
    const double fluxEffect = 2.0 * std::abs (k.fluxOut) * ((std::abs (flux2) + std::abs (flux3) * u) * u * u + std::abs (k.fluxTermPrev));
    return rest::largestMagnitude (std::array { k.tiltState, k.uz1, k.uz2, k.dcState, colourEffect, fluxEffect });
}

void ShelfAmp::prepare (double sampleRate)
{
    fs = sampleRate;
    auto& k = kernel;
    k.dcCoeff = 1.0 - std::exp (-std::exp (shelf::lnDcBlockerW) / fs);
    k.colourCoeff = 1.0 - std::exp (-twoPi * shelf::colourSmootherHz / fs);
    // Reciprocal of fluxOut, so integrating and later differencing cancel in scale: at 48 kHz
    // about 0.131 and 7.64. Leak aside, a 1 kHz sine keeps roughly its amplitude in flux and a 100
    // Hz one grows tenfold.
    k.fluxIn = twoPi * fluxNormHz / fs;
    k.fluxLeak = 1.0 - std::exp (-twoPi * shelf::fluxLeakHz / fs);
    k.fluxOut = fs / (twoPi * fluxNormHz);

    // Second-order low-pass matched in magnitude at DC, fs/4 and Nyquist.
    const double w0 = std::exp (shelf::lnUltrasonicW0);
    const double q = std::exp (shelf::lnUltrasonicQ);
    const double w = w0 / fs;
    const double zeta = 1.0 / (2.0 * q);
    const double e = std::exp (-zeta * w);
    // Complex poles take the cosine and real ones the hyperbolic cosine, which keeps the root's
    // argument from going negative.
    const double g = zeta * zeta < 1.0 ? std::cos (std::sqrt (1.0 - zeta * zeta) * w)
                                       : std::cosh (std::sqrt (zeta * zeta - 1.0) * w);
    const double ua1 = -2.0 * e * g;
    const double ua2 = e * e;
    // A0 and A1 are the denominator's squared magnitude at DC and Nyquist; at fs/4 it is A0/2 +
    // A1/2 + A2.
    const double A0 = (1.0 + ua1 + ua2) * (1.0 + ua1 + ua2);
    const double A1 = (1.0 - ua1 + ua2) * (1.0 - ua1 + ua2);
    const double A2 = -4.0 * ua2;
    const auto h2 = [&] (double omega) {
        const double re = w0 * w0 - omega * omega;
        const double im = omega * w0 / q;
        return (w0 * w0 * w0 * w0) / (re * re + im * im);
    };
    const double B = A1 * h2 (pi * fs);
    const double R = h2 (pi * fs / 2.0) * (A0 / 2.0 + A1 / 2.0 + A2) - A0 / 2.0 - B / 2.0;
    const double u = std::sqrt (A0);
    const double v = std::sqrt (B);
    const double m = (u + v) / 2.0;
    k.ua1 = ua1;
    k.ua2 = ua2;
    // Solves b0 + b2 = m and b0 * b2 = -R/4, taking the larger root; m is positive, so the
    // division for ub2 is defined.
    k.ub0 = (std::sqrt (std::max (0.0, m * m + R)) + m) / 2.0;
    k.ub1 = (u - v) / 2.0;
    k.ub2 = -R / (4.0 * k.ub0);

    clear();
}

ShelfAmp::Ramped ShelfAmp::targetsFor (const Settings& s, double fs)
{
    // First-order tilt: unity at DC, the analogue magnitude at Nyquist.
    const auto tilt = matchedFirstOrder (std::exp (s.lnZero), std::exp (s.lnPole), fs);
    Ramped r;
    r.b0 = tilt.b0;
    r.b1 = tilt.b1;
    r.a1 = tilt.a1;
    r.gain = s.gain;
    r.level = s.level;
    r.mix = s.mix;
    return r;
}

void ShelfAmp::setTargets (const Settings& settings, int rampSamples)
{
    goal = targetsFor (settings, fs);
    if (rampSamples <= 0)
    {
        endRamp();
        return;
    }
    // Steps start from the present values, so a new target may interrupt a ramp. Gain 1 to 2 over
    // 4 samples runs 1.25, 1.5, 1.75, 2.
    const double inv = 1.0 / rampSamples;
    const Ramped& now = kernel.now;
    step.b0 = (goal.b0 - now.b0) * inv;
    step.b1 = (goal.b1 - now.b1) * inv;
    step.a1 = (goal.a1 - now.a1) * inv;
    step.gain = (goal.gain - now.gain) * inv;
    step.level = (goal.level - now.level) * inv;
    step.mix = (goal.mix - now.mix) * inv;
    // No sample count is kept: the steps go on past the goal unless endRamp() or new targets come
    // in time.
    isRamping = true;
}

void ShelfAmp::endRamp()
{
    // Copying the goal also removes the rounding gathered by repeated additions.
    kernel.now = goal;
    isRamping = false;
}

// Pairs -----------------------------------------------------------------------------------------

ShelfAmpGlided<Vec2> ShelfAmpPair::pack (const ShelfAmpGlided<double>& a, const ShelfAmpGlided<double>& b) noexcept
{
    return { lanes (a.b0, b.b0), lanes (a.b1, b.b1), lanes (a.a1, b.a1),
             lanes (a.gain, b.gain), lanes (a.level, b.level), lanes (a.mix, b.mix) };
}

ShelfAmpKernel<Vec2> ShelfAmpPair::pack (const ShelfAmpKernel<double>& a, const ShelfAmpKernel<double>& b) noexcept
{
    // A field added to the kernel needs a line here, and one in unpack() if process() changes it.
    ShelfAmpKernel<Vec2> k;
    k.ub0 = lanes (a.ub0, b.ub0);
    k.ub1 = lanes (a.ub1, b.ub1);
    k.ub2 = lanes (a.ub2, b.ub2);
    k.ua1 = lanes (a.ua1, b.ua1);
    k.ua2 = lanes (a.ua2, b.ua2);
    k.dcCoeff = lanes (a.dcCoeff, b.dcCoeff);
    k.colourCoeff = lanes (a.colourCoeff, b.colourCoeff);
    k.fluxIn = lanes (a.fluxIn, b.fluxIn);
    k.fluxLeak = lanes (a.fluxLeak, b.fluxLeak);
    k.fluxOut = lanes (a.fluxOut, b.fluxOut);
    k.now = pack (a.now, b.now);
    k.tiltState = lanes (a.tiltState, b.tiltState);
    k.uz1 = lanes (a.uz1, b.uz1);
    k.uz2 = lanes (a.uz2, b.uz2);
    k.dcState = lanes (a.dcState, b.dcState);
    k.colourState = lanes (a.colourState, b.colourState);
    k.flux = lanes (a.flux, b.flux);
    k.fluxTermPrev = lanes (a.fluxTermPrev, b.fluxTermPrev);
    return k;
}

// Only what a run moves: the glided values and the states.
void ShelfAmpPair::unpack (const ShelfAmpKernel<Vec2>& k, int lane, ShelfAmpKernel<double>& out) noexcept
{
    // The order must follow the struct's declaration. Coefficients stay as they are in out, since
    // a run only reads them.
    out.now = { k.now.b0[lane], k.now.b1[lane], k.now.a1[lane], k.now.gain[lane], k.now.level[lane], k.now.mix[lane] };
    out.tiltState = k.tiltState[lane];
    out.uz1 = k.uz1[lane];
    out.uz2 = k.uz2[lane];
    out.dcState = k.dcState[lane];
    out.colourState = k.colourState[lane];
    out.flux = k.flux[lane];
    out.fluxTermPrev = k.fluxTermPrev[lane];
}

} // namespace korvel
