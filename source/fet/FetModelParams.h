#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace korvel
{

// Named constants of the FET channel model. Construction sets the hand-set
// defaults and then applies the fitted override list through set().
// A NaN field is "not set"; the model falls back as documented per field.
struct FetModelParams
{
    static constexpr double unset = std::numeric_limits<double>::quiet_NaN();

    // Gain law (ln rho over CV)
    double v0 = 0.0;
    double dv = 0.02;
    std::array<double, 13> lnRho { -9, -6, -2.75, -0.8, 0.65, 1.62, 2.37, 3.04, 3.6, 4.1, 4.3, 4.5, 4.7 };
    double idle = 0.05;
    double idleAll = -0.45;
    std::array<double, 13> lnRhoAll { unset, unset, unset, unset, unset, unset, unset,
                                      unset, unset, unset, unset, unset, unset };
    double kneeAll = unset;

    // Per ratio: rail, threshold line
    std::array<double, 5> railDb { 38.96, 40.35, 40.7, 40.36, 42.98 };
    std::array<double, 5> a { 0, 0.04234, 0.06656, 0.09244, 0.11777 };
    std::array<double, 5> b { 1, 0.5877, 0.3744, 0.2313, 0.2861 };

    // Attack and release timing, diode
    double tauAmax = 0.0088;
    double tauAmin = 0.00038;
    double gamA = 1.0;
    double tauRmax = 1.92;
    double tauRmin = 0.064;
    double gamR = 1.0;
    double dVt = 0.003;
    double dI0 = 20.0;
    double rMax = 0.0;
    double asym = 0.0;
    std::array<double, 5> kA { 1, 1.2, 1.3, 1.4, 2.5 };
    std::array<double, 5> kTz { 1, 1, 1, 1, 1 };
    double kRall = 0.43;

    // ALL-mode replacements of the constants without "All"
    double tauRmaxAll = unset;
    double tauRminAll = unset;
    double gamRAll = unset;
    double tauAmaxAll = unset;
    double tauAminAll = unset;
    double gamAAll = unset;
    double dVtAll = unset;
    double dI0All = unset;
    double asymAll = unset;
    double rMaxAll = unset;

    double detKpow = 1.0;

    // ALL-mode program states
    double zMaxAll = 0.85;
    double zSatAll = 0.017;
    double zThrAll = 0.014;
    double zPowAll = 1.0;
    double tauZ1aAll = 0.015;
    double tauZ1All = 0.2;
    double tauZupAll = 3.0;
    double tauZdnAll = 3.0;
    double zrSatAll = 0.02;
    double tauZrUpAll = 1.6;
    double tauZrDnAll = 4.0;
    double kRsAll = 0.0;
    double kRzAll = 0.0;

    // Normal-mode program coupling
    double kRz = 0.0;
    double kZb = 0.0;
    double zSatN = 0.0;

    // ALL-mode knee and gap
    double kapAll = 1.0;
    double gapScale = 0.25;
    double gapT = 0.096;
    double gapT2 = 0.08;
    double zGapAll = 0.0;
    double tauPkAll = 0.01;
    double tauPkUpAll = 0.0;
    std::array<double, 12> gapC { 3.34, 0.86, 0.49, 0.25, 0.176, 0.137, 0.117, 0.078, 0.058, 0.049, 0.029, 0.02 };

    // Normal-mode program states
    double tauX = 0.0;
    double tauY = 0.67;
    double zGain = 0.8;
    double tauZ = 1.76;
    std::array<double, 5> kZ { 1, 1, 1, 1, 1 };

    // Harmonic and pre-distortion scale tables
    std::array<double, 6> hScaleDb { -9, -12, -15, -18, -22, -26 };
    std::array<double, 6> hScaleV { 1, 0.85, 0.72, 0.5, 0.27, 0.2 };
    double capGrow = 0.08;
    std::array<double, 6> preFadeDb { -28, -31, -34, -37, -40, -43 };
    std::array<double, 6> preFadeV { 1, 0.894, 0.668, 0.556, 0.411, 0.34 };

    // CV clip and pre-saturation, index 0 normal, 1 ALL
    std::array<double, 2> clipT { 0.57, 0.35 };
    std::array<double, 2> clipN { 10, 8 };
    double clipGateDb = 3.0;
    std::array<double, 2> preSatU { 24, unset };
    std::array<double, 2> preSatM { 5, 5 };

    struct DefaultsOnly
    {};

    // Defaults followed by the fitted override list.
    FetModelParams() noexcept;
    // Hand-set defaults only.
    explicit FetModelParams (DefaultsOnly) noexcept {}

    // Sets the field called `name`. Families take their index as a decimal
    // suffix ("lnRho12", "kA0"). Returns false and changes nothing when the
    // name is not recognised.
    bool set (std::string_view name, double value) noexcept;

    // Reads a field by the same names; NaN when not recognised.
    double get (std::string_view name) const noexcept;

    // ALL-mode value of a constant: its "All" variant unless that is NaN.
    static double select (bool allMode, double normal, double allVariant) noexcept
    {
        return (allMode && ! std::isnan (allVariant)) ? allVariant : normal;
    }

private:
    double* find (std::string_view name) noexcept;
};

// The fitted (name, value) pairs applied on construction, in order.
struct FetOverride
{
    const char* name;
    double value;
};

const FetOverride* fetOverrides() noexcept;
int fetOverrideCount() noexcept;

} // namespace korvel
