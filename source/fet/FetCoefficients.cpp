/*
 * Turns one settings record and the model's parameter set into the constants the control-voltage
 * recursion and the output stage read on each sample. Ratio index 4 selects ALL mode, which takes
 * its own variant of many parameters and fills the extra hold, gap and program-state rates. Time
 * constants become per-sample steps at the internal rate fsi, and divisors become reciprocals, so
 * the powers and exponentials are paid here. Later sections build on earlier ones: the diode needs
 * tauA, and the detector, gap and output stage need the headroom.
 */
#include "fet/FetCoefficients.h"

#include "fet/model/FetGainLaw.h"
#include "fet/model/FetGrids.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
// Normal-mode detector gain is referred to this headroom.
constexpr double detectorReferenceHeadroom = 0.9520939767360688;
// The gap rate follows the headroom at this release position.
constexpr double gapReleasePosition = 0.666;
} // namespace

FetCoefficients deriveFetCoefficients (const FetModelParams& p, const FetCoreSettings& s, double fsi,
                                       const FetGainLaw& law, double rail) noexcept
{
    FetCoefficients c;
    const int r = s.clampedRatio();
    const bool all = r == 4;
    const auto sel = [all] (double normal, double allVariant) { return FetModelParams::select (all, normal, allVariant); };
    c.all = all;
    c.ratio = r;

    const double attack = s.attack, release = s.release;

    // Attack time: a higher knob is faster.
    const double aMin = sel (p.tauAmin, p.tauAminAll);
    const double aMax = sel (p.tauAmax, p.tauAmaxAll);
    const double gA = sel (p.gamA, p.gamAAll);
    const double aShape = std::min (1.0, std::max (0.0, 1.0 - attack));
    // The clamped shape keeps pow off negative bases: attack 1 gives aMin, attack 0 gives aMax.
    // The floor keeps cA finite.
    c.tauA = std::max (1e-9, p.kA[(size_t) r] * (aMin + (aMax - aMin) * std::pow (aShape, gA)));
    c.cA = 1.0 / (c.tauA * fsi);

    // Release time: flat above 0.85, slowest at 0.1 and below.
    const double f = std::max (0.0, (0.85 - release) / 0.75);
    // A NaN tauRmaxAll makes ALL share the normal release times and curve; kRall still scales the
    // result.
    const bool allRelease = all && ! std::isnan (p.tauRmaxAll);
    const double rMax = allRelease ? p.tauRmaxAll : p.tauRmax;
    const double rMin = allRelease ? p.tauRminAll : p.tauRmin;
    const double gR = allRelease ? p.gamRAll : p.gamR;
    const double kR = all ? p.kRall : 1.0;
    // Release 0.475 gives f = 0.5; below 0.1 f would pass 1 and is capped.
    c.tauR = kR * (rMin + (rMax - rMin) * std::pow (std::min (1.0, f), gR));
    // The exponential form stays between 0 and 1 for any positive tauR, however short.
    c.cR = 1.0 - std::exp (-1.0 / (c.tauR * fsi));

    // Diode
    c.vt = sel (p.dVt, p.dVtAll);
    c.invVt = 1.0 / c.vt;
    c.i0t = sel (p.dI0, p.dI0All) * c.tauA;
    c.u = c.i0t / c.vt;
    const double seriesLimit = sel (p.rMax, p.rMaxAll);
    // Zero here makes w = 1 in the attack step, so the series limit drops out.
    c.cRm = seriesLimit > 0.0 ? 1.0 / (seriesLimit * c.tauA) : 0.0;
    c.as = sel (p.asym, p.asymAll);

    // Level normaliser and detector gain
    c.h = fetHeadroom (r, attack, release);
    c.kd = all ? fetAllDetectorGrid (attack, release) / c.h
               : std::pow (c.h / detectorReferenceHeadroom, -p.detKpow);

    // Threshold line, knee and idle
    c.a = p.a[(size_t) r];
    c.b = p.b[(size_t) r];
    // Outside ALL the knee sits at idle, so the gap branch is never needed.
    c.vk = all ? (std::isnan (p.kneeAll) ? p.idle : p.kneeAll) : p.idle;
    c.kap = all ? p.kapAll : 1.0;
    c.vi = all ? p.idleAll : p.idle;
    // Weight of z in the total CV: in ALL mode z acts only through the attack and release terms.
    c.wz = all ? 0.0 : 1.0;
    c.kzb = all ? p.zMaxAll : p.kZb;
    c.invB = 1.0 / c.b;
    c.invH = 1.0 / c.h;

    // Normal-mode program states (cX stays 0 in ALL mode)
    c.cX = (! all && p.tauX > 0.0) ? 1.0 / (p.tauX * fsi) : 0.0;
    c.cY = 1.0 / (p.tauY * fsi);
    c.cZ = 1.0 / (p.tauZ * (all ? 1.0 : p.kTz[(size_t) r]) * fsi);
    c.kz = p.kZ[(size_t) r] * p.zGain;
    // Zero leaves the drive of z linear, without saturation.
    c.nz = p.zSatN > 0.0 ? 1.0 / p.zSatN : 0.0;
    c.kRz = p.kRz;

    if (all)
    {
        c.cZupAll = 1.0 / (p.tauZupAll * fsi);
        c.cZdnAll = 1.0 / (p.tauZdnAll * fsi);
        c.cZrUpAll = 1.0 / (p.tauZrUpAll * fsi);
        c.cZrDnAll = 1.0 / (p.tauZrDnAll * fsi);
        c.cZ1All = 1.0 / (p.tauZ1All * fsi);
        c.cZ1aAll = 1.0 / (p.tauZ1aAll * fsi);
        c.zThrAll = p.zThrAll;
        c.invZSatAll = 1.0 / p.zSatAll;
        c.zPowAll = p.zPowAll;
        c.zrSatAll = p.zrSatAll;
        c.kRsAll = p.kRsAll;
        c.kRzAll = p.kRzAll;
        c.cPk = 1.0 / (p.tauPkAll * fsi);
        // A step of 1 selects the instant peak hold in the attack.
        c.cPkU = p.tauPkUpAll > 0.0 ? std::min (1.0, 1.0 / (p.tauPkUpAll * fsi)) : 1.0;
        const double hg = fetHeadroom (4, attack, gapReleasePosition);
        const double gms = fetGapTimeMs (p.gapC, attack);
        c.cGap = hg * p.gapScale / (gms * 0.001) / fsi;
        c.gapT = p.gapT;
        c.gapT2 = p.gapT2;
        c.zGapAll = p.zGapAll;
    }

    // Output stage
    c.stage = fetOutputStage (all);
    c.kc = c.stage.cellNl / c.h;
    c.mp = c.stage.preDist / c.h;
    c.wb = c.stage.evenBase;
    c.capGrow = p.capGrow;

    const size_t m = all ? 1 : 0;
    c.preSatU = p.preSatU[m];
    c.preSatM = p.preSatM[m];
    c.preSat = std::isfinite (c.preSatU) && c.preSatU > 0.0 && c.preSatM > 0.0;
    c.invPreSatU = c.preSat ? 1.0 / c.preSatU : 0.0;

    c.rail = rail;
    c.r0 = law.r0();
    // Scales r0 - g to a 0 to 1 position in the gap: with r0 = 2, a gain of 1.5 gives 0.5.
    c.invR0Minus1 = 1.0 / (c.r0 - 1.0);
    c.gIdle = law.gain (c.vi);
    c.clipT = p.clipT[m];
    c.clipN = p.clipN[m];
    c.clip = std::isfinite (c.clipT) && c.clipT > 0.0 && std::isfinite (rail) && c.clipN > 0.0;
    if (c.clip)
    {
        c.gRail = law.gain (rail);
        // The 0.001 dB floor keeps the gate above 1, so the span below is not zero. With gate 2
        // and gRail 0.1, the clip share runs from 0 at gain 0.2 to 1 at 0.1.
        c.gate = std::pow (10.0, std::max (p.clipGateDb, 0.001) / 20.0);
        c.gateGain = c.gate * c.gRail;
        c.invGateSpan = 1.0 / (c.gateGain - c.gRail);
    }

    c.inputGain = std::pow (10.0, fetInputTaperDb (s.input) / 20.0);
    c.outputGain = std::pow (10.0, fetOutputTaperDb (s.output) / 20.0);
    return c;
}

} // namespace korvel
