#pragma once

#include <array>
#include <cmath>
#include <limits>

namespace korvel
{

// Named constants of the FET channel model, one value each, fixed at compile time.
// A NaN field is "not set"; the model falls back as documented per field.
struct FetModelParams
{
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    // Gain law (ln rho over CV)
    double v0 = 0.0;  // CV of the first ln rho grid point
    double dv = 0.02; // CV spacing of the ln rho grid (also sets the CV axis)
    // ln rho grid, normal mode
    std::array<double, 13> lnRho { -13.899999999999995, -8.019373274800344, -3.5050970296325357,
                                   -0.6898044647842531, 0.6628854960796111, 1.5725465509841225,
                                   2.2892048529815403, 2.8909119017840106, 3.4144220200252446,
                                   3.9008507651491384, 4.373529317734153, 4.879087015427644,
                                   4.879087015427644 };
    double idle = 0.04616370064247185;    // normal mode idle CV, knee and reference CV
    double idleAll = -0.3279667483895728; // ALL mode idle CV
    // ln rho grid, ALL mode (NaN: normal point)
    std::array<double, 13> lnRhoAll { -9.0, -2.4804196571997927, -1.6600329080343075,
                                      -0.3984731563825358, 0.5981138124605132, 1.4134248193934569,
                                      2.1689711392410045, 2.8056476851974446, 3.364178958756619,
                                      3.96204, 4.53036, 5.0742, 5.59676 };
    double kneeAll = 0.0332891902997491; // ALL mode knee and reference CV (NaN: idle)

    // Per ratio: rail, threshold line
    // maximum gain reduction, dB below the idle gain
    std::array<double, 5> railDb { 38.96, 40.35, 40.7, 40.36, 42.98 };
    // threshold line intercept
    std::array<double, 5> a { 0.0, 0.03945363201049328, 0.061029576712562913, 0.08591920570107578,
                              0.059425720446766 };
    // threshold line slope
    std::array<double, 5> b { 1, 0.5609620496268649, 0.3510405749084858, 0.1687407335703864,
                              0.47884310685464204 };

    // Attack and release timing, diode
    double tauAmax = 0.00579285920005745;   // slowest attack time, s
    double tauAmin = 6.380056841726062e-07; // fastest attack time, s
    double gamA = 1.3032158311307955;       // attack knob curve exponent
    double tauRmax = 0.8528038986594949;    // slowest release time, s
    double tauRmin = 0.04972424049170216;   // fastest release time, s
    double gamR = 0.9889068265123929;       // release knob curve exponent
    double dVt = 0.03373812018018808;       // diode voltage scale
    double dI0 = 82.46790112597944;         // diode current scale
    double rMax = 5127843.650920118;        // series limit of the attack current (0: none)
    double asym = -0.04998836240154492;     // detector asymmetry
    // attack time factor per ratio
    std::array<double, 5> kA { 1, 1.048561638633677, 1.036637165473016, 1.226048051766215, 1.2369402200665032 };
    std::array<double, 5> kTz { 1, 1.0, 1.1898139672520966, 1.0, 1 }; // tauZ factor per ratio (normal mode)
    double kRall = 0.6109821236898387;                                // release time factor in ALL mode

    // ALL-mode replacements of the constants without "All"
    double tauRmaxAll = 1.181874012903462;
    double tauRminAll = 0.07133196125286576;
    double gamRAll = 0.9713958122254063;
    double tauAmaxAll = 0.004282507534295422;
    double tauAminAll = 5.857701231325445e-08;
    double gamAAll = 1.4197122309593213;
    double dVtAll = 0.04810973511292897;
    double dI0All = 91.157967897963;
    double asymAll = -0.044560514413092174;
    double rMaxAll = 3988.102866110645;

    double detKpow = 1.0602480223697128; // exponent of the normal-mode detector gain

    // ALL-mode program states
    double zMaxAll = 0.803632128621128;       // z coupling (threshold raise, release slow-down)
    double zSatAll = 0.012451642870611523;    // level scale of the zr drive
    double zThrAll = 0.022304152747636658;    // level threshold of the zr drive
    double zPowAll = 1.8957248825258561;      // exponent of the zr drive
    double tauZ1aAll = 0.0005977114548426027; // zr rise time, s
    double tauZ1All = 0.04098212113877026;    // zr fall time, s
    double tauZupAll = 2.664712110163017;     // z rise time, s
    double tauZdnAll = 3.1677948892842576;    // z fall time, s
    double zrSatAll = 9.03493289866205e-07;   // saturation constant of the zs drive
    double tauZrUpAll = 3.813838720952428;    // zs rise time, s
    double tauZrDnAll = 1.7060487830377924;   // zs fall time, s
    double kRsAll = 0.5783759131756452;       // release slow-down by z
    double kRzAll = 0.7871899958762849;       // release slow-down by zs

    // Normal-mode program coupling
    double kRz = 15.43850364967822;    // release slow-down by z
    double kZb = 3.089660369500744;    // z coupling into the threshold
    double zSatN = 0.3276881426455725; // saturation of the z drive (0: none)

    // ALL-mode knee and gap
    double kapAll = 0.3188152398535573;      // knee slope of the threshold line
    double gapScale = 0.5025483097736124;    // gap rate scale
    double gapT = 0.0655;                    // gap threshold while the cell gain is at its maximum (far below the knee)
    double gapT2 = 0.07829488097371912;      // gap threshold at the reference gain (at the knee)
    double zGapAll = -0.11206695469326013;   // gap threshold relief by z
    double tauPkAll = 0.0003356495834751039; // hold decay time, s
    double tauPkUpAll = 0.0;                 // hold rise time, s (0: instant)
    // gap time in ms at the 12 attack grid points
    std::array<double, 12> gapC { 3.659334812350456, 0.9664532118535984, 0.5400469824351675,
                                  0.20351473147617885, 0.1494637371937916, 0.10362853009186303,
                                  0.07563742624991199, 0.059464619725989064, 0.05645783555598304,
                                  0.03899119565660827, 0.009495576488591574, 0.006890646125353228 };

    // Normal-mode program states
    double tauX = 6.598513407652077;   // time of the pull of d toward pk, s (0: off)
    double tauY = 2.412007973467801;   // time of pk following d, s
    double zGain = 0.7614158716159916; // z drive gain
    double tauZ = 1.3794134135692757;  // z time constant, s
    // z drive factor per ratio
    std::array<double, 5> kZ { 1, 0.8293353812355029, 0.8090093220273625, 0.6323773806800256, 1.0 };

    // Harmonic scale table: breakpoints in dB, values
    std::array<double, 6> hScaleDb { -9, -12, -15, -18, -22, -26 };
    std::array<double, 6> hScaleV { 1, 0.85, 0.72, 0.5, 0.27, 0.2 };
    double capGrow = 0.08; // growth of the output rails with falling harmonic scale
    // Pre-distortion scale: breakpoints in dB below the idle gain, values
    std::array<double, 6> preFadeDb { -28, -31, -34, -37, -40, -43 };
    std::array<double, 6> preFadeV { 1, 0.894, 0.668, 0.556, 0.411, 0.34 };

    // CV clip and pre-saturation, index 0 normal, 1 ALL
    std::array<double, 2> clipT { 0.57, 0.35 };  // CV clip threshold, in units of H
    std::array<double, 2> clipN { 10, 8 };       // CV clip knee order
    double clipGateDb = 3.0;                     // CV clip onset, dB above the rail gain
    std::array<double, 2> preSatU { 24, unset }; // pre-saturation level (NaN: off)
    std::array<double, 2> preSatM { 5, 5 };      // pre-saturation order

    // ALL-mode value of a constant: its "All" variant unless that is NaN.
    static double select (bool allMode, double normal, double allVariant) noexcept
    {
        return (allMode && ! std::isnan (allVariant)) ? allVariant : normal;
    }
};

} // namespace korvel
