/*
 * Computes the coefficients that the inline process() runs on and sets up the linear ramps between
 * settings. prepare() derives the rate-dependent filters and clears the signal state but leaves
 * now, goal and step alone; the tilt in them depends on fs, so setTargets() has to follow a change
 * of rate. process() then adds step to now per sample until endRamp() ends the glide.
 */
#include "eq/ShelfAmp.h"
#include "dsp/MatchedFirstOrder.h"
#include "dsp/MathConstants.h"

#include "dsp/Flush.h"
#include "eq/ShelfTables.h"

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
    if (! (p > 0.0))
        return 0.0;
    // Maps 0.05..1 onto 0..19: p = 0.52 gives 9.4, which is 40% of the way from entry 9 to entry
    // 10. Capping i at 18 keeps i + 1 inside the table at p = 1.
    const double position = std::clamp (p, 0.05, 1.0) * 20.0 - 1.0;
    const auto i = std::min (static_cast<size_t> (position), size_t { 18 });
    const double frac = position - static_cast<double> (i);
    const double db = shelf::levelDb[i] + frac * (shelf::levelDb[i + 1] - shelf::levelDb[i]);
    // Below 0.05 the first entry's gain fades linearly to zero: p = 0.025 gives half of it.
    return std::pow (10.0, db / 20.0) * (p < 0.05 ? p / 0.05 : 1.0);
}

void ShelfAmp::prepare (double sampleRate)
{
    fs = sampleRate;
    dcCoeff = 1.0 - std::exp (-std::exp (shelf::lnDcBlockerW) / fs);
    colourCoeff = 1.0 - std::exp (-twoPi * shelf::colourSmootherHz / fs);
    fluxIn = twoPi * fluxNormHz / fs;
    fluxLeak = 1.0 - std::exp (-twoPi * shelf::fluxLeakHz / fs);
    fluxOut = fs / (twoPi * fluxNormHz);

    // Second-order low-pass matched in magnitude at DC, fs/4 and Nyquist.
    const double w0 = std::exp (shelf::lnUltrasonicW0);
    const double q = std::exp (shelf::lnUltrasonicQ);
    const double w = w0 / fs;
    const double zeta = 1.0 / (2.0 * q);
    const double e = std::exp (-zeta * w);
    const double g = zeta * zeta < 1.0 ? std::cos (std::sqrt (1.0 - zeta * zeta) * w)
                                       : std::cosh (std::sqrt (zeta * zeta - 1.0) * w);
    ua1 = -2.0 * e * g;
    ua2 = e * e;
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
    // u and v are the numerator's values at DC and Nyquist: half their difference is ub1, half
    // their sum m is ub0 + ub2. The match at fs/4 adds (ub0 - ub2)^2 = m^2 + R.
    const double u = std::sqrt (A0);
    const double v = std::sqrt (B);
    const double m = (u + v) / 2.0;
    ub0 = (std::sqrt (std::max (0.0, m * m + R)) + m) / 2.0;
    ub1 = (u - v) / 2.0;
    ub2 = -R / (4.0 * ub0);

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
    const double inv = 1.0 / rampSamples;
    step.b0 = (goal.b0 - now.b0) * inv;
    step.b1 = (goal.b1 - now.b1) * inv;
    step.a1 = (goal.a1 - now.a1) * inv;
    step.gain = (goal.gain - now.gain) * inv;
    step.level = (goal.level - now.level) * inv;
    step.mix = (goal.mix - now.mix) * inv;
    // process() doesn't count samples: the caller must call endRamp() after rampSamples of them,
    // or the values run on past goal.
    isRamping = true;
}

void ShelfAmp::endRamp()
{
    // Copying goal drops the rounding summed up by the steps, so that a mix of exactly 1 skips the
    // dry path.
    now = goal;
    isRamping = false;
}

} // namespace korvel
