// The matched discretisation's steps, from normalisation and the grid responses to the fit and its
// refinement, with the complex solves they share. Built once for the three stage sizes
// (shelves, mids, cut filters); the vectorised kernels it calls live in files of their own.

#include "eq/design/StateSpaceDesigner.h"

#include "dsp/MathConstants.h"
#include "dsp/SampleRate.h"
#include "eq/design/HouseholderQr.h"
#include "eq/design/LogMagnitudeTerms.h"
#include "eq/design/ShiftedSolveLanes.h"
#include "eq/design/TaylorExponential.h"

#include <Eigen/Cholesky>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel
{

namespace
{
// Turns a continuous network model into a digital filter whose magnitude follows the analogue one
// on a frequency grid. The state matrix and input column come straight from the zero-order hold;
// only the output row and direct term are fitted. The stages run in the order begin,
// computeResponses, prepareFit, runSolves, runRefinement, finish, and design chains them in one
// call. Three of them take a work limit and keep their progress in responsesComputed,
// solvesRemaining and iterationsRemaining, so a caller may spread them over several calls. The
// phase targets left by one design can start the next, provided that its grid has the same number
// of points.
constexpr double stateRegularisation = 0.003;
constexpr double directRegularisation = 3e-6;
// A norm or peak at or below this counts as zero and its scale becomes 1, so dividing by a scale
// cannot blow up.
constexpr double scaleFloor = 1e-300;
constexpr int taylorTerms = 12;
constexpr int maxSquarings = 60;

// Scratch arrays of the solvers, sized by the matrices' int dimension.
template <int N>
using Row = double[(size_t) N];
template <int N>
using Square = double[(size_t) N][(size_t) N];

// re^2 + im^2 (the library's norm squares the overflow-safe magnitude, a much slower call).
inline double squaredSize (std::complex<double> z) noexcept
{
    return z.real() * z.real() + z.imag() * z.imag();
}

// |z| as the root of its squared size (within an ulp of the library's overflow-safe form, at a
// fraction of its cost), falling back to that form where the square overflows or underflows.
inline double magnitudeOf (std::complex<double> z) noexcept
{
    const double squared = squaredSize (z);
    // min() is the smallest normal double, and a square below it has lost bits: |z| = 1e-160
    // squares to 1e-320, so std::abs takes over. Zero goes the same way and gives 0.
    return std::isfinite (squared) && squared >= std::numeric_limits<double>::min()
        ? std::sqrt (squared)
        : std::abs (z);
}

// Removes column k from row i of a complex system held as real and imaginary parts, given the
// reciprocal of pivot k.
template <int N>
void eliminateBelowPivot (Square<N>& re, Square<N>& im, Row<N>& br, Row<N>& bi, const Row<N>& invRe,
                          const Row<N>& invIm, int k, int i) noexcept
{
    const double fr = re[i][k] * invRe[k] - im[i][k] * invIm[k];
    const double fi = re[i][k] * invIm[k] + im[i][k] * invRe[k];
    // Starts at k + 1: entry (i, k) would become zero but keeps its old value, since later pivots
    // and the back substitution read nothing left of the diagonal.
    for (int j = k + 1; j < N; ++j)
    {
        re[i][j] -= fr * re[k][j] - fi * im[k][j];
        im[i][j] -= fr * im[k][j] + fi * re[k][j];
    }
    br[i] -= fr * br[k] - fi * bi[k];
    bi[i] -= fr * bi[k] + fi * br[k];
}

// Back substitution of an upper-triangular complex system held as real and imaginary parts,
// with the reciprocals of its pivots.
template <int N, class CVec>
void backSubstitute (const Square<N>& re, const Square<N>& im, const Row<N>& br, const Row<N>& bi,
                     const Row<N>& invRe, const Row<N>& invIm, CVec& result) noexcept
{
    // Runs upwards from the last row, so each result[j] with j > i is final when row i subtracts
    // it.
    for (int i = N - 1; i >= 0; --i)
    {
        double sr = br[i], si = bi[i];
        for (int j = i + 1; j < N; ++j)
        {
            sr -= re[i][j] * result[j].real() - im[i][j] * result[j].imag();
            si -= re[i][j] * result[j].imag() + im[i][j] * result[j].real();
        }
        result[i] = typename CVec::Scalar (sr * invRe[i] - si * invIm[i], sr * invIm[i] + si * invRe[i]);
    }
}
} // namespace

template <int N, int G>
StateSpaceDesigner<N, G>::StateSpaceDesigner (const DesignProfile& p)
    : profile (p)
{
    contA.setZero();
    contB.setZero();
    contC.setZero();
    digA.setZero();
    digB.setZero();
    contH.setZero();
    contQ.setIdentity();
    digH.setZero();
    digQ.setIdentity();
    contBh.setZero();
    contCh.setZero();
    digBh.setZero();
    scale.setOnes();
    unknowns.setZero();
    fitTau.setZero();
    fitMatrix.resize (maxRows, N + 1);
    fitMatrix.setZero();
    fitRhs.resize (maxRows);
    fitRhs.setZero();
    setSampleRate (defaultSampleRate);
}

// Rebuilds the fixed part of the grid and its points on the unit circle. It also drops any design
// in progress and the remembered phase targets, which belong to the old frequencies, so begin has
// to run again and the next design starts cold.
template <int N, int G>
void StateSpaceDesigner<N, G>::setSampleRate (double sampleRate)
{
    fs = sampleRate;
    fmax = std::min (0.49 * fs, profile.fmaxCap);
    const bool extended = profile.highRateGrid && fs >= 80000.0;
    const double fhi = std::min (0.45 * fs, 40000.0);
    if (extended && fhi > fmax)
        fmax = fhi;

    int k = 0;
    // Logarithmic spacing that would reach 1500 Hz at i = 10, where the linear points take over;
    // the last one here, i = 9, lies near 946 Hz.
    for (int i = 0; i < 10; ++i)
        baseFreqs[k++] = 15.0 * std::pow (100.0, i / 10.0);
    for (int i = 0; i < 20; ++i)
        baseFreqs[k++] = 1500.0 + i * (fmax - 1500.0) / 19.0;
    // Eight more points from 21500 Hz up to fhi, both ends included. At 96 kHz fhi is 40000, the
    // smaller of 43200 and 40000, and the base grid grows from 30 to 38 points.
    if (extended)
        for (int i = 0; i < 8; ++i)
            baseFreqs[k++] = 21500.0 + i * (fhi - 21500.0) / 7.0;
    for (int i = 0; i < k; ++i)
    {
        baseFreqs[i] = std::min (baseFreqs[i], fmax);
        circle[i] = std::polar (1.0, twoPi * baseFreqs[i] / fs);
        circleFrequency[i] = baseFreqs[i];
    }
    baseCount = k;
    // NaN equals nothing, so begin finds every extra point's cached circle entry stale and
    // computes it for the new rate.
    std::fill (circleFrequency.begin() + k, circleFrequency.end(), std::numeric_limits<double>::quiet_NaN());

    gridCount = 0;
    responsesComputed = 0;
    previousGridCount = -1;
}

// Supplies phase targets as if an earlier design had left them. They take effect only in a warm
// design whose whole grid has exactly this count; an empty seed stores -1, which matches no grid.
template <int N, int G>
void StateSpaceDesigner<N, G>::seedTargets (const Complex* phasors, int count)
{
    count = std::clamp (count, 0, G);
    std::copy (phasors, phasors + count, previousTargets.begin());
    previousGridCount = count > 0 ? count : -1;
}

// Changes the states to z_i = sqrt(X_i) x_i, which turns the model into dz/dt = a z + b u. With
// X_i = 4, X_j = 9 and P = 12 the entry becomes 12 / (2 * 3) = 2. The elements are checked before
// anything is written, so a failure leaves the outputs as they were.
template <int N, int G>
bool StateSpaceDesigner<N, G>::normalise (const Model& model, Mat& a, Vec& b, Vec& c, double& d)
{
    Vec root;
    for (int i = 0; i < N; ++i)
    {
        const double x = model.element[i];
        if (! (std::isfinite (x) && x > 0.0))
            return false;
        root[i] = std::sqrt (x);
    }
    for (int i = 0; i < N; ++i)
    {
        for (int j = 0; j < N; ++j)
            a (i, j) = model.P[i * N + j] / (root[i] * root[j]);
        b[i] = model.p[i] / root[i];
        c[i] = model.q[i] / root[i];
    }
    // Done after the scaling, so even a removed state needs a valid element. With its row, column
    // and input at zero it neither drives the others nor is driven by them.
    for (int i = 0; i < N; ++i)
    {
        if (! model.removed[i])
            continue;
        a.row (i).setZero();
        a.col (i).setZero();
        b[i] = 0.0;
        c[i] = 0.0;
    }
    d = model.d;
    return true;
}

// Solves (shift I - a) x = rhs for complex x by Gaussian elimination with partial pivoting, real
// and imaginary parts held in separate fixed-size arrays (the grid sweeps make thousands of these
// solves per second while a setting glides); a zero pivot fails.
template <int N, int G>
bool StateSpaceDesigner<N, G>::solveShifted (const Mat& a, Complex shift, const Vec& rhs, CVec& result)
{
    Square<N> re, im;
    Row<N> br, bi;
    for (int i = 0; i < N; ++i)
    {
        for (int j = 0; j < N; ++j)
        {
            re[i][j] = -a (i, j);
            im[i][j] = 0.0;
        }
        re[i][i] += shift.real();
        im[i][i] = shift.imag();
        br[i] = rhs[i];
        bi[i] = 0.0;
    }

    Row<N> invRe, invIm; // reciprocals of the pivots
    for (int k = 0; k < N; ++k)
    {
        int pivot = k;
        // Squared sizes order the candidates as the sizes themselves would, without a root per
        // entry.
        double largest = re[k][k] * re[k][k] + im[k][k] * im[k][k];
        for (int i = k + 1; i < N; ++i)
        {
            const double size = re[i][k] * re[i][k] + im[i][k] * im[i][k];
            if (size > largest)
            {
                largest = size;
                pivot = i;
            }
        }
        // Written as a negation so that a NaN on the diagonal fails as well as a zero pivot.
        if (! (largest > 0.0))
            return false;
        if (pivot != k)
        {
            // Columns before k are finished and not read again, so the swap can leave them out.
            for (int j = k; j < N; ++j)
            {
                std::swap (re[k][j], re[pivot][j]);
                std::swap (im[k][j], im[pivot][j]);
            }
            std::swap (br[k], br[pivot]);
            std::swap (bi[k], bi[pivot]);
        }
        // 1 / p is conj(p) / |p|^2, and largest already holds |p|^2 of the row just moved up. For
        // p = 3 + 4i it is 25, giving 0.12 - 0.16i.
        invRe[k] = re[k][k] / largest;
        invIm[k] = -im[k][k] / largest;
        for (int i = k + 1; i < N; ++i)
            eliminateBelowPivot<N> (re, im, br, bi, invRe, invIm, k, i);
    }
    backSubstitute<N> (re, im, br, bi, invRe, invIm, result);
    return true;
}

// A = Q H Q^T with H upper Hessenberg and Q orthogonal, by Householder reflections.
template <int N, int G>
void StateSpaceDesigner<N, G>::reduceToHessenberg (const Mat& a, Mat& h, Mat& q)
{
    h = a;
    q.setIdentity();
    // Unrolled in full, so that every loop below has a fixed length.
#pragma GCC unroll 8
    for (int k = 0; k + 2 < N; ++k)
    {
        double norm2 = 0.0;
        for (int i = k + 1; i < N; ++i)
            norm2 += h (i, k) * h (i, k);
        // The column is already zero below the diagonal, so there is nothing to reflect, and going
        // on would lead to a division by zero.
        if (norm2 == 0.0)
            continue;
        // alpha takes the sign opposite to the leading entry, so the subtraction below adds
        // magnitudes and loses no digits. For a column (3, 4) alpha is -5, v is (8, 4) and beta is
        // 2 / 80; the reflection then gives (-5, 0).
        const double alpha = h (k + 1, k) > 0.0 ? -std::sqrt (norm2) : std::sqrt (norm2);
        Row<N> v = {};
        v[k + 1] = h (k + 1, k) - alpha;
        double vNorm2 = v[k + 1] * v[k + 1];
        for (int i = k + 2; i < N; ++i)
        {
            v[i] = h (i, k);
            vNorm2 += v[i] * v[i];
        }
        if (vNorm2 == 0.0)
            continue;
        const double beta = 2.0 / vNorm2;
        // Columns before k are already zero from row k + 1 down, and so stay, and column k below
        // the diagonal is set just after: only the later columns change.
        for (int j = k + 1; j < N; ++j)
        {
            double s = 0.0;
            for (int i = k + 1; i < N; ++i)
                s += v[i] * h (i, j);
            s *= beta;
            for (int i = k + 1; i < N; ++i)
                h (i, j) -= s * v[i];
        }
        // Applying the same reflection from the right keeps h similar to a and collects the
        // product of the reflections in q. It touches only columns k + 1 onwards, so the zeros
        // made in column k survive.
        for (int i = 0; i < N; ++i)
        {
            double s = 0.0, t = 0.0;
            for (int j = k + 1; j < N; ++j)
            {
                s += h (i, j) * v[j];
                t += q (i, j) * v[j];
            }
            s *= beta;
            t *= beta;
            for (int j = k + 1; j < N; ++j)
            {
                h (i, j) -= s * v[j];
                q (i, j) -= t * v[j];
            }
        }
        // The reflection's known result is written directly, which makes the entries below the
        // subdiagonal exact zeros instead of rounding residue.
        h (k + 1, k) = alpha;
        for (int i = k + 2; i < N; ++i)
            h (i, k) = 0.0;
    }
}

// Evaluates the model at s = j 2 pi hz by one general solve, using none of the grid state. At hz =
// 0 a removed state leaves a zero row and column, so the solve fails; response is set only on
// success.
template <int N, int G>
bool StateSpaceDesigner<N, G>::analogueResponse (const Model& model, double hz, Complex& response)
{
    Mat a;
    Vec b, c;
    double d = 0.0;
    if (! normalise (model, a, b, c, d))
        return false;
    CVec z;
    if (! solveShifted (a, Complex (0.0, twoPi * hz), b, z))
        return false;
    response = c.template cast<Complex>().dot (z) + d; // dot() conjugates its first argument; c is real
    return true;
}

// Evaluates a finished design at z = exp(j 2 pi hz / sampleRate). A singular solve is reported as
// an infinite response, so callers have no separate failure flag to look at.
template <int N, int G>
std::complex<double> StateSpaceDesigner<N, G>::digitalResponse (const Design& design, double hz, double sampleRate)
{
    // The design stores A row by row while Mat is column-major; without the RowMajor map the solve
    // would see A transposed.
    const Eigen::Map<const Eigen::Matrix<double, N, N, Eigen::RowMajor>> a (design.A());
    const Eigen::Map<const Vec> b (design.B());
    const Eigen::Map<const Vec> c (design.C());
    CVec v;
    if (! solveShifted (a, std::polar (1.0, twoPi * hz / sampleRate), b, v))
        return { std::numeric_limits<double>::infinity(), 0.0 };
    return c.template cast<Complex>().dot (v) + design.D();
}

// Runs all stages at once, or copies the peer's result when that came from the same inputs, which
// include the warm flag and the previous phase targets. On failure out and previousTargets keep
// their old contents.
template <int N, int G>
bool StateSpaceDesigner<N, G>::design (const Model& model, const double* extra, int extraCount, bool warm, Design& out)
{
    const int count = baseCount + std::max (0, extraCount);
    const bool warmNow = warm && previousGridCount == count;
    const bool remember = extraCount >= 0 && count <= G;
    if (peer != nullptr && remember
        && peer->memo.matches (model, extra, extraCount, fs, warmNow, previousTargets.data(), count))
    {
        // The leader designed exactly this; take its outcome as if designed here.
        memo = peer->memo;
        // circle is not refreshed along with freqs. That is harmless because circleFrequency still
        // tells which frequency each circle entry belongs to, and begin compares against it.
        std::copy (baseFreqs.begin(), baseFreqs.begin() + baseCount, freqs.begin());
        for (int i = 0; i < extraCount; ++i)
            freqs[baseCount + i] = std::min (extra[i], fmax);
        gridCount = count;
        responsesComputed = count;
        warmRun = warmNow;
        solvesRemaining = 0;
        iterationsRemaining = 0;
        if (! memo.ok())
            return false;
        out = memo.design();
        std::copy (memo.finalTargets(), memo.finalTargets() + count, previousTargets.begin());
        previousGridCount = count;
        return true;
    }

    // The inputs have to be recorded before the stages run, because finish overwrites
    // previousTargets, which is one of them.
    if (remember)
        memo.recordInputs (model, extra, extraCount, fs, warmNow, previousTargets.data(), count);
    else
        memo.forget();
    // The chain stops at the first failure. It also relies on left-to-right evaluation: prepareFit
    // sets solvesRemaining and iterationsRemaining before they are read as arguments. G points
    // cover any grid that begin accepts.
    const bool ok = begin (model, extra, extraCount, warm)
        && computeResponses (G)
        && prepareFit()
        && runSolves (solvesRemaining)
        && runRefinement (iterationsRemaining)
        && finish (out);
    if (remember)
        memo.recordResult (ok, out, previousTargets.data());
    return ok;
}

// Normalises the model, discretises it and sets up the grid. gridCount stays 0 until the end, so
// after a failure the later stages find no grid and refuse to run.
template <int N, int G>
bool StateSpaceDesigner<N, G>::begin (const Model& model, const double* extra, int extraCount, bool warm)
{
    gridCount = 0;
    responsesComputed = 0;
    if (extraCount < 0 || baseCount + extraCount > G)
        return false;
    if (! normalise (model, contA, contB, contC, contD))
        return false;

    // Zero-order hold: exp([[A', B'], [0, 0]] T) by scaling and squaring.
    using Aug = Eigen::Matrix<double, N + 1, N + 1>;
    const double T = 1.0 / fs;
    Aug m = Aug::Zero();
    m.template topLeftCorner<N, N>() = contA * T;
    m.template topRightCorner<N, 1>() = contB * T;
    const double norm = m.cwiseAbs().rowwise().sum().maxCoeff();
    int s = 0;
    // Picks s so that the scaled row-sum norm is at most 1/4, unless the clamp cuts it short. A
    // norm of 3 gives ceil(1.58) + 2 = 4 and 3 / 16 = 0.19; a norm of 0.1 gives -1, clamped to 0.
    if (norm > 0.0)
        s = std::clamp (static_cast<int> (std::ceil (std::log2 (norm))) + 2, 0, maxSquarings);
    const Aug scaled = m * std::ldexp (1.0, -s);
    Aug e;
    if (! TaylorExponential::compute (N + 1, scaled.data(), taylorTerms, s, e.data()))
        return false;
    digA = e.template topLeftCorner<N, N>();
    digB = e.template topRightCorner<N, 1>();

    // One reduction per design leaves a single row to eliminate below each pivot at every grid
    // point. Turning b and c by Q transposed keeps the response unchanged, since c.(sI - A)^-1 b =
    // (Q^T c).(sI - H)^-1 (Q^T b).
    reduceToHessenberg (contA, contH, contQ);
    contBh = contQ.transpose() * contB;
    contCh = contQ.transpose() * contC;
    reduceToHessenberg (digA, digH, digQ);
    // There is no turned output row on the digital side: the fit needs the response of each state
    // in its own coordinates, so computeResponses turns the solved states back with digQ.
    digBh = digQ.transpose() * digB;

    std::copy (baseFreqs.begin(), baseFreqs.begin() + baseCount, freqs.begin());
    for (int i = 0; i < extraCount; ++i)
        freqs[baseCount + i] = std::min (extra[i], fmax);
    gridCount = baseCount + extraCount;
    if (gridCount <= 0)
        return false;
    // An extra point at the same frequency as last time keeps its circle entry and saves the sine
    // and cosine. The negated comparison makes the NaN mark count as changed.
    for (int k = baseCount; k < gridCount; ++k)
        if (! (freqs[k] == circleFrequency[k]))
        {
            circle[k] = std::polar (1.0, twoPi * freqs[k] / fs);
            circleFrequency[k] = freqs[k];
        }

    warmRun = warm && previousGridCount == gridCount;
    solvesRemaining = 0;
    iterationsRemaining = 0;
    return true;
}

// Works on at most maxPoints further grid points, resuming where the last call stopped. A failure
// leaves responsesComputed where it was.
template <int N, int G>
bool StateSpaceDesigner<N, G>::computeResponses (int maxPoints)
{
    if (gridCount <= 0)
        return false;
    // Every row of the fit carries this factor, so the sum of squared errors becomes a mean and
    // its balance against the fixed regularisation does not shift with the number of points.
    const double invRootCount = 1.0 / std::sqrt (static_cast<double> (gridCount));
    const int start = responsesComputed;
    const int end = std::min (gridCount, responsesComputed + std::max (0, maxPoints));
    constexpr int lanes = ShiftedSolveLanes::lanes;
    ShiftedSolveLanes analogue, digital;
    for (int first = start; first < end; first += lanes)
    {
        // A last, partial group repeats its last point in the spare lanes (written past the end,
        // into room the arrays keep for it, or over points computed later).
        for (int l = 0; l < lanes; ++l)
        {
            // With 30 points and 4 lanes the last group starts at 28 and solves points 28, 29, 29,
            // 29.
            const int k = std::min (first + l, end - 1);
            const double w = twoPi * freqs[k];
            analogue.shiftRe[l] = 0.0;
            analogue.shiftIm[l] = w;
            digital.shiftRe[l] = circle[k].real();
            digital.shiftIm[l] = circle[k].imag();
        }
        if (! ShiftedSolveLanes::solveTwo (N, analogue, contH.data(), contBh.data(), digital, digH.data(), digBh.data()))
            return false;
        digital.turn (N, digQ.data(), stateRe.data() + first, stateIm.data() + first, stride);

        double haRe[lanes], haIm[lanes];
        analogue.project (N, contCh.data(), contD, haRe, haIm);
        for (int l = 0; l < lanes && first + l < end; ++l)
        {
            const int k = first + l;
            const double mag = magnitudeOf ({ haRe[l], haIm[l] });
            // The magnitude is a divisor in the targets and in the fit's row scales, so a response
            // at or below the floor, or one that is not finite, ends the design.
            if (! (mag > profile.magnitudeFloor) || ! std::isfinite (mag))
                return false;
            magnitude[k] = mag;
            // Points count fully from a magnitude of 0.1 upwards and proportionally less below it:
            // 0.05 gets half the weight.
            weight[k] = (profile.uniformWeights ? 1.0 : std::min (mag / 0.1, 1.0)) * invRootCount;
            // A cold start aims at the analogue response's own phase, as a phasor of length 1. The
            // magnitude needs no target value, because the fit works on responses divided by it.
            targetRe[k] = warmRun ? previousTargets[k].real() : haRe[l] / mag;
            targetIm[k] = warmRun ? previousTargets[k].imag() : haIm[l] / mag;
        }
    }
    // Response of the digital states with the analogue output row and direct term unchanged. The
    // unknowns are corrections to those two, so this is the point from which the fit starts.
    if (end > start)
        FitKernels::combine ({ stateRe.data() + start, stateIm.data() + start }, stride, N, contC.data(), contD,
                             magnitude.data() + start, { nullptr, nullptr }, end - start,
                             { startRe.data() + start, startIm.data() + start });
    responsesComputed = end;
    return true;
}

// Builds and factorises the least-squares matrix once. It does not depend on the phase targets, so
// runSolves can reuse the factors while only the right-hand side changes.
template <int N, int G>
bool StateSpaceDesigner<N, G>::prepareFit()
{
    if (! responsesDone() || gridCount <= 0)
        return false;

    // A correction to the output row is its unknown divided by the scale. The common scale
    // therefore measures corrections against the norm of the analogue output row, while the other
    // branch measures each against its state's largest response.
    if (profile.commonScale)
    {
        const double norm = contC.norm();
        scale.setConstant (norm > scaleFloor ? 1.0 / norm : 1.0);
    }
    else
    {
        for (int i = 0; i < N; ++i)
        {
            // The largest squared size, rooted once: the root is monotonic, so this is the
            // largest size.
            const ConstComplexArrays state { stateRe.data() + i * stride, stateIm.data() + i * stride };
            const double largestSquared = FitKernels::largestSquaredSize (state, gridCount);
            double largest = std::sqrt (largestSquared);
            // The squares can overflow although the sizes themselves fit in a double, so the peak
            // is then searched again with std::abs.
            if (! std::isfinite (largestSquared))
            {
                largest = 0.0;
                for (int k = 0; k < gridCount; ++k)
                    largest = std::max (largest, std::abs (Complex (state.re[k], state.im[k])));
            }
            scale[i] = largest > scaleFloor ? largest : 1.0;
        }
    }

    // Rows: the real parts of every grid point, then their imaginary parts, then the regularisation.
    const int rows = 2 * gridCount + N + 1;
    // For 5 states and 30 points this is 66 rows by 6 columns.
    fitMatrix.resize (rows, N + 1);
    fitMatrix.bottomRows (N + 1).setZero(); // every other entry is written below
    PointArray rowScale;
    // Dividing by the analogue magnitude makes the errors relative, so quiet and loud frequencies
    // are judged alike apart from their weight.
    for (int k = 0; k < gridCount; ++k)
        rowScale[k] = weight[k] / magnitude[k];
    for (int i = 0; i < N; ++i)
    {
        double* column = fitMatrix.data() + i * rows;
        FitKernels::scaledColumn ({ stateRe.data() + i * stride, stateIm.data() + i * stride }, rowScale.data(),
                                  scale[i], gridCount, column, column + gridCount);
    }
    // The direct term adds the same real amount at every frequency, so its column holds only the
    // row scale in the real half and zeros in the imaginary half.
    std::copy (rowScale.begin(), rowScale.begin() + gridCount, fitMatrix.data() + N * rows);
    std::fill (fitMatrix.data() + N * rows + gridCount, fitMatrix.data() + N * rows + 2 * gridCount, 0.0);
    // These rows pull the unknowns towards zero. They also give a state that does not respond at
    // any grid point a nonzero entry in its column, without which the diagonal check below would
    // reject the fit.
    for (int i = 0; i < N; ++i)
        fitMatrix (2 * gridCount + i, i) = stateRegularisation;
    fitMatrix (2 * gridCount + N, N) = directRegularisation;

    HouseholderQr::factorise (fitMatrix.data(), rows, N + 1, fitTau.data());
    // The solves divide by this diagonal, so a zero or non-finite entry has to stop the design
    // here.
    for (int i = 0; i <= N; ++i)
        if (fitMatrix (i, i) == 0.0 || ! std::isfinite (fitMatrix (i, i)))
            return false;

    fitRhs.resize (rows);
    fitRhs.setZero();
    unknowns.setZero();
    // The damping is a member so that refinement split over several calls carries on with the
    // value it had reached; each new fit starts it afresh.
    lambda = 1e-3;
    solvesRemaining = warmRun ? profile.warmSolves : profile.coldSolves;
    iterationsRemaining = warmRun ? profile.warmIterations : profile.coldIterations;
    return true;
}

// Gives the digital response relative to the analogue magnitude for unknowns x: the start response
// plus the corrections, with the scales undone. A perfect fit has size 1 at every point.
template <int N, int G>
void StateSpaceDesigner<N, G>::fittedResponses (const Unknowns& x, PointArray& fittedRe, PointArray& fittedIm) const
{
    Vec c;
    for (int i = 0; i < N; ++i)
        c[i] = x[i] / scale[i];
    FitKernels::combine ({ stateRe.data(), stateIm.data() }, stride, N, c.data(), x[N], magnitude.data(),
                         view (startRe, startIm), gridCount, { fittedRe.data(), fittedIm.data() });
}

template <int N, int G>
void StateSpaceDesigner<N, G>::updatePhases()
{
    FitKernels::updatePhases (view (fitRe, fitIm), profile.phaseFloor, gridCount, { targetRe.data(), targetIm.data() });
}

// Alternates a linear fit to the current phase targets with an update of those targets from the
// fitted response. The last fit stays in fitRe and fitIm, from which runRefinement starts.
template <int N, int G>
bool StateSpaceDesigner<N, G>::runSolves (int maxSolves)
{
    const int count = std::min (solvesRemaining, std::max (0, maxSolves));
    for (int s = 0; s < count; ++s)
    {
        // Weighted gap between target and start response, real parts first and imaginary parts
        // after them, in the same row order as the matrix.
        FitKernels::weightedDifference (weight.data(), view (targetRe, targetIm), view (startRe, startIm), gridCount,
                                        { fitRhs.data(), fitRhs.data() + gridCount });
        // The solve turns the whole right-hand side; the regularisation rows ask for zero again.
        fitRhs.tail (fitRhs.size() - 2 * gridCount).setZero();
        HouseholderQr::solve (fitMatrix.data(), (int) fitRhs.size(), N + 1, fitTau.data(), fitRhs.data(),
                              unknowns.data());
        if (! unknowns.allFinite())
            return false;
        fittedResponses (unknowns, fitRe, fitIm);
        updatePhases();
        --solvesRemaining;
    }
    return true;
}

template <int N, int G>
void StateSpaceDesigner<N, G>::logTerms (const PointArray& fittedRe, const PointArray& fittedIm, PointArray& squares,
                                         PointArray& residuals) const
{
    PointArray logs;
    FitKernels::squaredSizes (view (fittedRe, fittedIm), gridCount, squares.data());
    LogMagnitudeTerms::logs (squares.data(), gridCount, logs.data());
    // Half the logarithm of the squared size is the logarithm of the size, so a relative response
    // of 1 gives residual 0 and one of 2 gives 0.69 times the weight.
    for (int k = 0; k < gridCount; ++k)
        residuals[k] = 0.5 * weight[k] * logs[k];
}

// Adds the same penalties on the unknowns as the regularisation rows of the linear fit, so both
// stages hold the corrections back equally.
template <int N, int G>
double StateSpaceDesigner<N, G>::costOf (const Unknowns& x, const PointArray& residuals) const
{
    double cost = 0.0;
    for (int k = 0; k < gridCount; ++k)
        cost += residuals[k] * residuals[k];
    for (int i = 0; i < N; ++i)
        cost += (stateRegularisation * x[i]) * (stateRegularisation * x[i]);
    cost += (directRegularisation * x[N]) * (directRegularisation * x[N]);
    return cost;
}

// Damped Gauss-Newton steps on the logarithm of the relative magnitude, in which phase no longer
// matters. A step is taken only if it lowers the cost, so refinement cannot leave a fit with a
// higher cost than it began with.
template <int N, int G>
bool StateSpaceDesigner<N, G>::runRefinement (int maxIterations)
{
    using Normal = Eigen::Matrix<double, N + 1, N + 1>;
    Unknowns regSquares;
    regSquares.setConstant (stateRegularisation * stateRegularisation);
    regSquares[N] = directRegularisation * directRegularisation;

    const int count = std::min (iterationsRemaining, std::max (0, maxIterations));
    // Refinement needs the fit that the linear solves leave behind, so it refuses to iterate while
    // any of them are pending.
    if (count > 0 && solvesRemaining > 0)
        return false;

    // Squared sizes and residuals of the current fit and of a trial. An accepted trial's are the
    // current fit's from then on, and a rejected one leaves the current fit as it was, so they are
    // worked out once per fit rather than again at the top of each iteration.
    PointArray trialRe, trialIm;
    PointArray squaresA, residualsA, squaresB, residualsB;
    PointArray* squares = &squaresA;
    PointArray* residuals = &residualsA;
    PointArray* trialSquares = &squaresB;
    PointArray* trialResiduals = &residualsB;
    double cost = 0.0;
    for (int it = 0; it < count; ++it)
    {
        if (it == 0)
        {
            logTerms (fitRe, fitIm, *squares, *residuals);
            cost = costOf (unknowns, *residuals);
        }
        // The matrix and gradient begin with the regularisation's share; the grid points' share
        // comes from accumulate.
        Normal normal = regSquares.asDiagonal();
        Unknowns gradient = regSquares.cwiseProduct (unknowns);
        PointArray rowScale;
        for (int k = 0; k < gridCount; ++k)
            rowScale[k] = weight[k] / (magnitude[k] * (*squares)[k]);
        for (int i = 0; i < N; ++i)
            FitKernels::logMagnitudeColumn (view (fitRe, fitIm), { stateRe.data() + i * stride, stateIm.data() + i * stride },
                                            rowScale.data(), scale[i], gridCount, jacobian.data() + i * stride);
        // The derivative of ln|f| is Re(conj(f) df) / |f|^2. For the direct term df is the real
        // number 1 / magnitude, which leaves the row scale times the real part of f.
        for (int k = 0; k < gridCount; ++k)
            jacobian[N * stride + k] = rowScale[k] * fitRe[k];
        LogMagnitudeTerms::accumulate (jacobian.data(), stride, gridCount, N + 1, residuals->data(), normal.data(),
                                       gradient.data());

        // Each rejected step makes the damping four times larger and the next step shorter. From
        // 1e-3, fifteen rejections pass 1e6 and end the search; the fit then stays as it is and
        // the iteration still counts as done.
        while (lambda < 1e6)
        {
            Normal damped = normal;
            damped.diagonal() *= 1.0 + lambda;
            const Eigen::LLT<Normal> llt (damped);
            if (llt.info() != Eigen::Success)
                return false;
            const Unknowns step = -llt.solve (gradient);
            const Unknowns next = unknowns + step;
            fittedResponses (next, trialRe, trialIm);
            bool positive = next.allFinite();
            if (positive)
            {
                logTerms (trialRe, trialIm, *trialSquares, *trialResiduals);
                // The logarithm of a zero or NaN size is no usable residual, so such a trial is
                // rejected without comparing costs.
                for (int k = 0; positive && k < gridCount; ++k)
                    positive = (*trialSquares)[k] > 0.0;
            }
            const double trialCost = positive ? costOf (next, *trialResiduals) : 0.0;
            if (positive && trialCost < cost)
            {
                unknowns = next;
                fitRe = trialRe;
                fitIm = trialIm;
                std::swap (squares, trialSquares);
                std::swap (residuals, trialResiduals);
                cost = trialCost;
                // An accepted step relaxes the damping, which brings the next one closer to a
                // plain Gauss-Newton step; the floor keeps lambda from shrinking to nothing.
                lambda = std::max (lambda / 3.0, 1e-9);
                break;
            }
            lambda *= 4.0;
        }
        --iterationsRemaining;
        // Brings the phase targets into line with the refined fit, because finish stores them as
        // the starting point of the next warm design.
        if (iterationsRemaining == 0)
            updatePhases();
    }
    return true;
}

// Refuses while any stage still has work left. The result is built aside and checked for finite
// values first, so a failure touches neither out nor the remembered targets.
template <int N, int G>
bool StateSpaceDesigner<N, G>::finish (Design& out)
{
    if (gridCount <= 0 || ! responsesDone() || solvesRemaining > 0 || iterationsRemaining > 0)
        return false;

    Design result;
    for (int i = 0; i < N; ++i)
    {
        for (int j = 0; j < N; ++j)
            result.A()[i * N + j] = digA (i, j);
        result.B()[i] = digB[i];
        // Dividing by the scale turns the unknown back into a change of the output row, just as
        // fittedResponses does.
        result.C()[i] = contC[i] + unknowns[i] / scale[i];
    }
    result.D() = contD + unknowns[N];
    if (! result.allFinite())
        return false;

    out = result;
    for (int k = 0; k < gridCount; ++k)
        previousTargets[k] = Complex (targetRe[k], targetIm[k]);
    previousGridCount = gridCount;
    return true;
}

// The template bodies live in this source file, so another size has to be added here before it
// will link. G limits the whole grid: with 30 base points, 35 leaves room for 5 extra ones.
template class StateSpaceDesigner<5, 35>;
template class StateSpaceDesigner<6, 53>;
template class StateSpaceDesigner<8, 48>;

} // namespace korvel
