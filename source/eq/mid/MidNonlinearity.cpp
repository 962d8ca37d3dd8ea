#include "eq/mid/MidNonlinearity.h"

#include "dsp/MathConstants.h"
#include "dsp/idle/Rest.h"

#include "dsp/FastMath.h"
#include "dsp/Flush.h"
#include "dsp/SampleRate.h"
#include "dsp/Vec4.h"
#include "eq/mid/MidTables.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace korvel
{

namespace
{

// S(z) = z Phi(z) + phi(z), the smoothed ramp the knee is built from. S(z) - S(-z) = z, so
// S(z) = max(z, 0) + S(-|z|), and only the left half is tabulated: piecewise polynomials over
// [-16, 0] (below -16, S is under 1e-58 and taken as the value at -16). Built once from the long
// double error function: Chebyshev interpolation on each interval, stored as monomials in the
// interval's local coordinate u in [-1, 1].
class KneeCurve
{
public:
    static constexpr double lowest = -16.0;
    static constexpr double perUnit = 4.0; // intervals per unit of z
    static constexpr int intervalCount = 64;
    static constexpr int polynomialDegree = 8;
    static constexpr int coeffCount = polynomialDegree + 1;

    KneeCurve()
    {
        using Real = long double;
        const Real pi = piExtended;
        Real node[coeffCount], chebyshevAtNode[coeffCount][coeffCount];
        for (int i = 0; i < coeffCount; ++i)
        {
            node[i] = std::cos (pi * (i + 0.5L) / coeffCount);
            for (int k = 0; k < coeffCount; ++k)
                chebyshevAtNode[i][k] = std::cos (k * pi * (i + 0.5L) / coeffCount);
        }
        // Monomial coefficients of T_0..T_degree.
        Real monomial[coeffCount][coeffCount] = {};
        monomial[0][0] = 1.0L;
        monomial[1][1] = 1.0L;
        for (int k = 2; k < coeffCount; ++k)
            for (int j = 0; j < coeffCount; ++j)
                monomial[k][j] = (j > 0 ? 2.0L * monomial[k - 1][j - 1] : 0.0L) - monomial[k - 2][j];

        const Real halfWidth = 0.5L / perUnit;
        for (int n = 0; n < intervalCount; ++n)
        {
            const Real centre = lowest + (n + 0.5L) / perUnit;
            Real value[coeffCount];
            for (int i = 0; i < coeffCount; ++i)
                value[i] = exact (centre + halfWidth * node[i]);
            Real poly[coeffCount] = {};
            for (int k = 0; k < coeffCount; ++k)
            {
                Real ck = 0.0L;
                for (int i = 0; i < coeffCount; ++i)
                    ck += value[i] * chebyshevAtNode[i][k];
                ck *= (k == 0 ? 1.0L : 2.0L) / coeffCount;
                for (int j = 0; j < coeffCount; ++j)
                    poly[j] += ck * monomial[k][j];
            }
            for (int j = 0; j < coeffCount; ++j)
                coeffs[static_cast<size_t> (n * coeffCount + j)] = static_cast<double> (poly[j]);
        }
    }

    static long double exact (long double z)
    {
        const long double phi = std::exp (-0.5L * z * z) * 0.398942280401432677939946059934381868L;
        return z * 0.5L * std::erfc (-z * 0.707106781186547524400844362104849039L) + phi;
    }

    // The interval of S(-|z|) and the local coordinate in it.
    [[gnu::always_inline]] static int locate (double z, double& u) noexcept
    {
        const double a = std::abs (z);
        const double x = fastmath::clamp ((-a - lowest) * perUnit, 0.0, intervalCount - 1e-9);
        const int n = static_cast<int> (x);
        u = 2.0 * (x - n) - 1.0;
        return n;
    }

    const double* interval (int n) const noexcept { return coeffs.data() + n * coeffCount; }

    // Horner's rule for a double or for vector lanes.
    template <typename Value>
    [[gnu::always_inline]] static Value polynomial (const double* c, Value u) noexcept
    {
        Value p = c[polynomialDegree] * u + c[polynomialDegree - 1];
#pragma GCC unroll 16
        for (int j = polynomialDegree - 2; j >= 0; --j)
            p = p * u + c[j];
        return p;
    }

    double operator() (double z) const noexcept
    {
        double u;
        const int n = locate (z, u);
        return (z > 0.0 ? z : 0.0) + polynomial (interval (n), u);
    }

private:
    std::array<double, intervalCount * coeffCount> coeffs {};
};

const KneeCurve& kneeCurveTable()
{
    static const KneeCurve table;
    return table;
}

constexpr double invKneeWidth = 1.0 / mid::kneeWidth;
constexpr double kneeScale = (1.0 - mid::kneeSlope) * mid::kneeWidth;
constexpr double invClipPos = 1.0 / mid::clipPos;
constexpr double invClipNeg = 1.0 / mid::clipNeg;
constexpr double clipFloor = -39.14394658089878; // ln(1e-17): below it the clipper is the identity

inline double kneeAt (const KneeCurve& curve, double kneeAtZero, double y) noexcept
{
    const double s = curve ((y - mid::kneeLevel) * invKneeWidth);
    return y - kneeScale * (s - kneeAtZero);
}

// g(v) = (1 + v)^(-1/n) for v in [0, 1] as one polynomial in t = 2v - 1 (Chebyshev
// interpolation in long double, stored as monomials; its nearest singularity, v = -1, lies at
// t = -3, so the coefficients fall off like 3^-k and degree 21 reaches double precision).
class ClipShrink
{
public:
    static constexpr int polynomialDegree = 21;
    static constexpr int coeffCount = polynomialDegree + 1;

    ClipShrink()
    {
        using Real = long double;
        const Real pi = piExtended;
        Real value[coeffCount], monomial[coeffCount][coeffCount] = {}, poly[coeffCount] = {};
        for (int i = 0; i < coeffCount; ++i)
        {
            const Real t = std::cos (pi * (i + 0.5L) / coeffCount);
            value[i] = std::pow (1.0L + 0.5L * (t + 1.0L), -1.0L / static_cast<Real> (mid::clipExp));
        }
        monomial[0][0] = 1.0L;
        monomial[1][1] = 1.0L;
        for (int k = 2; k < coeffCount; ++k)
            for (int j = 0; j < coeffCount; ++j)
                monomial[k][j] = (j > 0 ? 2.0L * monomial[k - 1][j - 1] : 0.0L) - monomial[k - 2][j];
        for (int k = 0; k < coeffCount; ++k)
        {
            Real ck = 0.0L;
            for (int i = 0; i < coeffCount; ++i)
                ck += value[i] * std::cos (k * pi * (i + 0.5L) / coeffCount);
            ck *= (k == 0 ? 1.0L : 2.0L) / coeffCount;
            for (int j = 0; j < coeffCount; ++j)
                poly[j] += ck * monomial[k][j];
        }
        for (size_t j = 0; j < coeffCount; ++j)
            coeffs[j] = static_cast<double> (poly[j]);
    }

    std::array<double, coeffCount> coeffs {};
};

const ClipShrink& clipShrinkTable()
{
    static const ClipShrink table;
    return table;
}

// (r^n + 1)^(-1/n) below the clip level, (r^-n + 1)^(-1/n) above it, both g(exp(-n |ln r|));
// where r^n is below 1e-17 the clipper is the identity. Written without branches on computed
// values so that it vectorises.
inline double softClipAt (const double* shrinkCoeffs, double y) noexcept
{
    const bool positive = y >= 0.0;
    const double r = std::abs (y) * (positive ? invClipPos : invClipNeg);
    const double power = mid::clipExp * fastmath::log (fastmath::clamp (r, 1e-300, 1e300));
    const double v = fastmath::exp (-std::abs (power));
    const double t = 2.0 * v - 1.0;
    // Four interleaved Horner chains in t^4 (coefficients k, k+4, k+8, ... each).
    const double t2 = t * t;
    const double t4 = t2 * t2;
    double chain[4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
    {
        int k = c;
        while (k + 4 <= ClipShrink::polynomialDegree)
            k += 4;
        double p = shrinkCoeffs[k];
#pragma GCC unroll 8
        for (k -= 4; k >= 0; k -= 4)
            p = p * t4 + shrinkCoeffs[k];
        chain[c] = p;
    }
    double shrink = (chain[0] + t * chain[1]) + t2 * (chain[2] + t * chain[3]);
    // shrink lies in [2^(-1/n), 1], so both forms below are exact; a plain select would be
    // turned into a branch.
    const double active = power > clipFloor ? 1.0 : 0.0;
    shrink = 1.0 + active * (shrink - 1.0);
    const double scaled = r > 1.0 ? (positive ? mid::clipPos : -mid::clipNeg) : y;
    return scaled * shrink;
}

// Below this fraction of the clip level (r^n < 1e-16) the clipper returns y exactly.
constexpr double clipIdentityRatio = 0.1;
constexpr int clipRun = 16;

// The knee over n <= MidNonlinearity::maxBlock values in place. At the oversampled rate
// neighbouring values mostly fall in one interval of the curve: four that do are evaluated
// together in vector lanes (the same operations, so the same results), the others one by one.
[[gnu::always_inline]] inline void applyKnee (const KneeCurve& curve, double atZero, double* y, int n) noexcept
{
    double z[MidNonlinearity::maxBlock], u[MidNonlinearity::maxBlock];
    int row[MidNonlinearity::maxBlock];
    for (int i = 0; i < n; ++i)
    {
        z[i] = (y[i] - mid::kneeLevel) * invKneeWidth;
        row[i] = KneeCurve::locate (z[i], u[i]);
        z[i] = z[i] > 0.0 ? z[i] : 0.0;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        if (row[i] == row[i + 1] && row[i] == row[i + 2] && row[i] == row[i + 3])
        {
            const Vec4 s = load4 (z + i) + KneeCurve::polynomial (curve.interval (row[i]), load4 (u + i));
            store4 (y + i, load4 (y + i) - kneeScale * (s - atZero));
        }
        else
        {
            for (int j = i; j < i + 4; ++j)
                y[j] = y[j] - kneeScale * ((z[j] + KneeCurve::polynomial (curve.interval (row[j]), u[j])) - atZero);
        }
    }
    for (; i < n; ++i)
        y[i] = y[i] - kneeScale * ((z[i] + KneeCurve::polynomial (curve.interval (row[i]), u[i])) - atZero);
}

double kneeAtZero()
{
    return kneeCurveTable() ((0.0 - mid::kneeLevel) * invKneeWidth);
}
} // namespace

MidNonlinearity::MidNonlinearity()
{
    kneeCurveTable();
    clipShrinkTable();
    prepare (4.0 * defaultSampleRate);
}

double MidNonlinearity::kneeCurve (double z) noexcept
{
    return kneeCurveTable() (z);
}

double MidNonlinearity::knee (double y) noexcept
{
    return kneeAt (kneeCurveTable(), kneeAtZero(), y);
}

double MidNonlinearity::softClip (double y) noexcept
{
    return softClipAt (clipShrinkTable().coeffs.data(), y);
}

void MidNonlinearity::prepare (double fo)
{
    fluxIn = twoPi * mid::fluxNormHz / fo;
    fluxLeak = 1.0 - std::exp (-twoPi * mid::fluxLeakHz / fo);
    fluxOut = fo / (twoPi * mid::fluxNormHz);
    clear();
}

// The flux reaches the output only through its square and cube, differentiated: it counts by what
// those add, not by its own size.
double MidNonlinearity::largestState() const noexcept
{
    using namespace mid;
    const double u = std::abs (flux);
    const double fluxEffect = 2.0 * std::abs (fluxOut) * ((std::abs (flux2) + std::abs (flux3) * u) * u * u + std::abs (fluxTermPrev));
    return std::max (fluxEffect, std::abs (lastFlux));
}

void MidNonlinearity::clear() noexcept
{
    flux = 0.0;
    fluxTermPrev = 0.0;
    lastFlux = 0.0;
}

// The flux integrator is the only recursion. It runs without its limits first (integrate);
// only a block that reaches them (or the denormal range) is run again with them (settleFlux).
struct MidNonlinearity::Integrator
{
    double keep, in;
    double* terms;

    [[gnu::always_inline]] double step (double phi, const double* s, int i) const noexcept
    {
        phi = phi * keep + s[i] * in;
        terms[i] = phi;
        return phi;
    }
};

// A local copy of the coefficients, which the stores of the flux values cannot alias.
MidNonlinearity::Integrator MidNonlinearity::integrator() noexcept
{
    return { 1.0 - fluxLeak, fluxIn, fluxTerms.data() };
}

[[gnu::always_inline]] inline void MidNonlinearity::settleFlux (const double* s, double phi, int n) noexcept
{
    using namespace mid;
    double* const terms = fluxTerms.data();
    // Any value beyond the limit or in the denormal range (a NaN is neither), four lanes at a time.
    Vec4 outside {};
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const Vec4 v = load4 (terms + i);
        const Vec4 size = v < 0.0 ? -v : v;
        outside = (Vec4) ((Bits4) outside | (Bits4) (size > fluxLimit) | ((Bits4) (size > 0.0) & (Bits4) (size < DBL_MIN)));
    }
    bool reached = ((Bits4) outside)[0] | ((Bits4) outside)[1] | ((Bits4) outside)[2] | ((Bits4) outside)[3];
    for (; i < n; ++i)
    {
        const double size = std::abs (terms[i]);
        reached = reached || size > fluxLimit || (size > 0.0 && size < DBL_MIN);
    }
    if (reached)
    {
        const double keep = 1.0 - fluxLeak;
        phi = flux;
        for (i = 0; i < n; ++i)
        {
            phi = phi * keep + s[i] * fluxIn;
            phi = fastmath::clamp (phi, -fluxLimit, fluxLimit);
            phi = flushDenormal (phi);
            terms[i] = phi;
        }
    }
    flux = std::isfinite (phi) ? phi : 0.0;
}

KORVEL_VECTOR_CLONES
void MidNonlinearity::process (const double* s, double* residual, int n) noexcept
{
    if (n <= 0)
        return;
    const Integrator integrate = integrator();
    double phi = flux;
    for (int i = 0; i < n; ++i)
        phi = integrate.step (phi, s, i);
    settleFlux (s, phi, n);
    shape (s, residual, n);
}

// The two integrators are independent chains bound by their latency: one loop overlaps them.
KORVEL_VECTOR_CLONES
void MidNonlinearity::processPair (MidNonlinearity& a, MidNonlinearity& b, const double* firstIn, double* firstResidual,
                                   const double* secondIn, double* secondResidual, int n) noexcept
{
    if (n <= 0)
        return;
    const Integrator integrateA = a.integrator(), integrateB = b.integrator();
    double phiA = a.flux, phiB = b.flux;
    for (int i = 0; i < n; ++i)
    {
        phiA = integrateA.step (phiA, firstIn, i);
        phiB = integrateB.step (phiB, secondIn, i);
    }
    a.settleFlux (firstIn, phiA, n);
    b.settleFlux (secondIn, phiB, n);
    a.shape (firstIn, firstResidual, n);
    b.shape (secondIn, secondResidual, n);
}

// Everything after the integrator: the flux terms differentiated, the tube terms, the knee and
// the clipper. Memoryless but for the last flux term, so each loop vectorises.
[[gnu::always_inline]] inline void MidNonlinearity::shape (const double* s, double* residual, int n) noexcept
{
    using namespace mid;
    double* const terms = fluxTerms.data();

    for (int i = 0; i < n; ++i)
    {
        const double u = fastmath::clamp (terms[i], -fluxRange, fluxRange);
        const double u2 = u * u;
        terms[i] = flux3 * u2 * u + flux2 * u2 / (1.0 + u2 * (1.0 / (flux2Knee * flux2Knee)));
    }
    const double lastTerm = terms[n - 1];
    for (int i = n - 1; i > 0; --i)
        terms[i] = (terms[i] - terms[i - 1]) * fluxOut;
    terms[0] = (terms[0] - fluxTermPrev) * fluxOut;
    fluxTermPrev = std::isfinite (lastTerm) ? lastTerm : 0.0;
    lastFlux = terms[n - 1];

    for (int i = 0; i < n; ++i)
    {
        const double x = s[i];
        const double a = fastmath::clamp (x, -headroom, headroom);
        const double a2 = a * a;
        const double y = x + tube2 * a2 + tube3 * a2 * a / (1.0 + a2 * (1.0 / (tube3Knee * tube3Knee)));
        const double shaped = y + terms[i];
        residual[i] = std::isfinite (shaped) ? shaped : 0.0; // the knee's table index needs a number
    }

    const KneeCurve& curve = kneeCurveTable();
    const double atZero = kneeAtZero();
    applyKnee (curve, atZero, residual, n);

    // The clipper is decided per short run, so quiet stretches between peaks skip it. The values
    // are finite here, so the run's peak does not depend on the order it is taken in.
    const double* shrink = clipShrinkTable().coeffs.data();
    const double clipThreshold = clipIdentityRatio * std::min (clipPos, clipNeg);
    static_assert (clipRun % 4 == 0);
    for (int start = 0; start < n; start += clipRun)
    {
        const int end = std::min (n, start + clipRun);
        double peak = 0.0;
        if (end - start == clipRun)
        {
            Vec4 lanes {};
            for (int i = start; i < end; i += 4)
            {
                const Vec4 v = load4 (residual + i);
                const Vec4 size = v < 0.0 ? -v : v;
                lanes = lanes < size ? size : lanes;
            }
            peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
        }
        else
        {
            for (int i = start; i < end; ++i)
                peak = std::max (peak, std::abs (residual[i]));
        }
        if (peak >= clipThreshold)
            for (int i = start; i < end; ++i)
                residual[i] = softClipAt (shrink, residual[i]);
    }

    for (int i = 0; i < n; ++i)
    {
        const double r = residual[i] - s[i];
        residual[i] = std::isfinite (r) ? r : 0.0;
    }
}

} // namespace korvel
