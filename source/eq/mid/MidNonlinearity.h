#pragma once

// The make-up amplifier's nonlinear function F at the oversampled rate: even and odd tube terms,
// transformer flux (a leaky integrator normalised at 1 kHz, whose square and cube are
// differentiated back), a soft compression knee through the normal distribution, and an
// asymmetric soft clipper. Works on blocks so that the memoryless parts vectorise; only the flux
// integrator runs sample by sample.

#include "dsp/AlignedVector.h"

#include <array>

namespace korvel
{

class MidNonlinearity
{
public:
    static constexpr int maxBlock = 256;

    MidNonlinearity();

    void prepare (double oversampledRate);
    void clear() noexcept;
    double largestState() const noexcept;

    // residual[i] = F(s[i]) - s[i] for n <= maxBlock consecutive oversampled values; values that
    // are not finite become 0. s and residual may be the same array.
    void process (const double* s, double* residual, int n) noexcept;

    // process() for two channels' instances at once, each with the results it gives alone.
    static void processPair (MidNonlinearity& a, MidNonlinearity& b, const double* firstIn, double* firstResidual,
                             const double* secondIn, double* secondResidual, int n) noexcept;

    // The flux contribution to the last value processed.
    double lastFluxTerm() const noexcept { return lastFlux; }

    // The memoryless stages on their own, for checks.
    static double kneeCurve (double z) noexcept; // S(z) = z Phi(z) + phi(z)
    static double knee (double y) noexcept;
    static double softClip (double y) noexcept;

private:
    struct Integrator;
    Integrator integrator() noexcept;
    void settleFlux (const double* s, double phi, int n) noexcept;
    void shape (const double* s, double* residual, int n) noexcept;

    double fluxIn = 0.0, fluxLeak = 0.0, fluxOut = 0.0;
    double flux = 0.0;
    double fluxTermPrev = 0.0;
    double lastFlux = 0.0;
    alignas (cacheLineBytes) std::array<double, maxBlock> fluxTerms {};
};

} // namespace korvel
