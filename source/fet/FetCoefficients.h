#pragma once

#include "fet/FetSettings.h"
#include "fet/model/FetModelParams.h"
#include "fet/model/FetTables.h"

namespace korvel
{

class FetGainLaw;

// Everything the per-sample model derives from the knobs and the ratio.
struct FetCoefficients
{
    bool all = false; // ALL ratio: its own constant set and program states
    int ratio = 0;

    // Attack path and diode
    double tauA = 1e-3, cA = 0.0;
    double vt = 1.0, i0t = 1.0, u = 1.0, cRm = 0.0;
    double invVt = 1.0;
    // Release
    double tauR = 0.1, cR = 0.0;
    // Detector and threshold line
    double as = 0.0, h = 1.0, kd = 1.0;
    double a = 0.0, b = 1.0, vk = 0.0, kap = 1.0, vi = 0.0, wz = 1.0, kzb = 0.0;
    // Reciprocals for the per-sample path, where a division costs several multiplications
    double invB = 1.0, invH = 1.0, invR0Minus1 = 1.0, invPreSatU = 1.0;
    // Normal-mode program states
    double cX = 0.0, cY = 0.0, cZ = 0.0, kz = 0.0, nz = 0.0, kRz = 0.0;
    // ALL-mode program states, hold and gap
    double cZupAll = 0.0, cZdnAll = 0.0, cZrUpAll = 0.0, cZrDnAll = 0.0, cZ1All = 0.0, cZ1aAll = 0.0;
    double zThrAll = 0.0, invZSatAll = 0.0, zPowAll = 1.0, zrSatAll = 1.0, kRsAll = 0.0, kRzAll = 0.0;
    double cPk = 0.0, cPkU = 1.0, cGap = 0.0, gapT = 0.0, gapT2 = 0.0, zGapAll = 0.0;
    // Output stage
    FetOutputStage stage {};
    double kc = 0.0, mp = 0.0, wb = 1.0, capGrow = 0.0;
    bool preSat = false;
    double preSatU = 1.0, preSatM = 1.0;
    bool clip = false;
    double clipT = 1.0, clipN = 1.0, gRail = 0.0, gate = 1.0;
    double gateGain = 0.0, invGateSpan = 0.0; // gate·gRail and 1 / (gate·gRail − gRail)
    // Gain law of the mode
    double rail = 0.0, r0 = 2.0, gIdle = 1.0;
    // Knob gains (linear)
    double inputGain = 1.0, outputGain = 1.0;
};

// Derives the coefficients for one settings record at internal rate fsi.
// `law` is the gain law of the settings' mode; `rail` its CV rail.
FetCoefficients deriveFetCoefficients (const FetModelParams& p, const FetCoreSettings& s, double fsi,
                                       const FetGainLaw& law, double rail) noexcept;

} // namespace korvel
