/*
 * Point-by-point loops over complex arrays held as separate real and imaginary parts, the inner
 * work of a least-squares fit of weighted states to a complex target. combine() evaluates a fit
 * from its coefficients, updatePhases() turns that fit into a unit-size target, and
 * weightedDifference() gives the right-hand side left once a fixed start is taken off.
 * scaledColumn() and logMagnitudeColumn() write one matrix column per state. Nothing is kept
 * between calls, so the caller owns every array and its length.
 */
#include "eq/FitKernels.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace korvel
{

// Computes start + (sum of c[i] * state i + direct) / magnitude at each point. With state values 2
// and 3, c = 0.5 and 1, direct = 1, magnitude = 2 and start = 10, the real part is (1 + 3 + 1) / 2
// + 10 = 12.5. State i begins at i * stride. The __restrict pointers promise that out overlaps
// none of the inputs, and magnitude must be nonzero.
KORVEL_VECTOR_CLONES
void FitKernels::combine (ConstComplexArrays states, int stride, int stateCount, const double* c, double direct,
                          const double* magnitude, ConstComplexArrays start, int count, ComplexArrays out) noexcept
{
    // Accumulated state by state, in the order a per-point sum would take.
    double* __restrict sumRe = out.re;
    double* __restrict sumIm = out.im;
    std::fill (sumRe, sumRe + count, 0.0);
    std::fill (sumIm, sumIm + count, 0.0);
    for (int i = 0; i < stateCount; ++i)
    {
        const double* __restrict re = states.re + i * stride;
        const double* __restrict im = states.im + i * stride;
        const double ci = c[i];
        for (int k = 0; k < count; ++k)
        {
            sumRe[k] += ci * re[k];
            sumIm[k] += ci * im[k];
        }
    }
    const double* __restrict size = magnitude;
    for (int k = 0; k < count; ++k)
    {
        // direct is a real constant, so it enters the real part alone.
        sumRe[k] = (sumRe[k] + direct) / size[k];
        sumIm[k] = sumIm[k] / size[k];
    }
    // A null start.re means there is no fixed part, and the quotient itself is the result.
    if (start.re != nullptr)
    {
        const double* __restrict startRe = start.re;
        const double* __restrict startIm = start.im;
        for (int k = 0; k < count; ++k)
        {
            sumRe[k] = startRe[k] + sumRe[k];
            sumIm[k] = startIm[k] + sumIm[k];
        }
    }
}

KORVEL_VECTOR_CLONES
void FitKernels::squaredSizes (ConstComplexArrays z, int count, double* out) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = z.re[k] * z.re[k] + z.im[k] * z.im[k];
}

// Sets each target to fit / |fit|, which keeps the fit's phase and drops its size: 3 + 4i has
// squared size 25 and size 5, so the target becomes 0.6 + 0.8i. Where the size is not above floor
// the phase means little, and the target keeps its earlier value. The caller must therefore have
// filled target before the first call.
KORVEL_VECTOR_CLONES
void FitKernels::updatePhases (ConstComplexArrays fit, double floor, int count, ComplexArrays target) noexcept
{
    constexpr double smallest = std::numeric_limits<double>::min();
    constexpr double largest = std::numeric_limits<double>::max();
    const double* __restrict re = fit.re;
    const double* __restrict im = fit.im;
    double* __restrict targetRe = target.re;
    double* __restrict targetIm = target.im;
    bool unusual = false;
    for (int k = 0; k < count; ++k)
    {
        const double squared = re[k] * re[k] + im[k] * im[k];
        const bool normal = squared >= smallest && squared <= largest;
        // Only noted here, not handled, so that the loop has no early exit and can vectorise.
        unusual |= ! normal;
        // The clamp keeps size above zero, so both outcomes of the selections below can be
        // computed for every point.
        const double size = std::sqrt (fastmath::clamp (squared, smallest, largest));
        const bool update = normal && size > floor;
        targetRe[k] = update ? re[k] / size : targetRe[k];
        targetIm[k] = update ? im[k] / size : targetIm[k];
    }
    if (! unusual)
        return;
    // Squares out of the normal range: redone with the overflow-safe size.
    for (int k = 0; k < count; ++k)
    {
        const double squared = re[k] * re[k] + im[k] * im[k];
        if (squared >= smallest && squared <= largest)
            continue;
        // With re = im = 1e-200 the squares underflow to 0, yet this size is about 1.41e-200 and
        // can still exceed floor. A NaN fails the comparison with floor and leaves the target
        // alone.
        const double size = std::abs (std::complex<double> (re[k], im[k]));
        if (size > floor)
        {
            targetRe[k] = re[k] / size;
            targetIm[k] = im[k] / size;
        }
    }
}

// The weight is real, so it scales both parts alike and leaves the phase of the difference
// unchanged.
KORVEL_VECTOR_CLONES
void FitKernels::weightedDifference (const double* weight, ConstComplexArrays target, ConstComplexArrays start,
                                     int count, ComplexArrays out) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        out.re[k] = weight[k] * (target.re[k] - start.re[k]);
        out.im[k] = weight[k] * (target.im[k] - start.im[k]);
    }
}

// Splits one complex column into two real ones, so that real coefficients can be solved for with
// real arithmetic. stateScale must be nonzero, and a coefficient solved against this column is
// stateScale times the one for the unscaled state.
KORVEL_VECTOR_CLONES
void FitKernels::scaledColumn (ConstComplexArrays state, const double* rowScale, double stateScale, int count,
                               double* realRows, double* imagRows) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const double f = rowScale[k] / stateScale;
        realRows[k] = state.re[k] * f;
        imagRows[k] = state.im[k] * f;
    }
}

// The bracket is the real part of conj(fit) * state, the slope of |fit|^2 / 2 along the state's
// coefficient. The slope of ln |fit| needs a further division by |fit|^2, which is not done here
// and can only come in through rowScale.
KORVEL_VECTOR_CLONES
void FitKernels::logMagnitudeColumn (ConstComplexArrays fit, ConstComplexArrays state, const double* rowScale,
                                     double stateScale, int count, double* out) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = rowScale[k] * (fit.re[k] * state.re[k] + fit.im[k] * state.im[k]) / stateScale;
}

// Returns the square, not the size, and 0 for an empty array. std::max keeps its first argument
// when a comparison fails, so NaN points are passed over.
KORVEL_VECTOR_CLONES
double FitKernels::largestSquaredSize (ConstComplexArrays v, int count) noexcept
{
    // Four independent maxima let the loop vectorise; the last count % 4 points are taken singly
    // below.
    double largest[4] = {};
    int k = 0;
    for (; k + 4 <= count; k += 4)
        for (int l = 0; l < 4; ++l)
            largest[l] = std::max (largest[l], v.re[k + l] * v.re[k + l] + v.im[k + l] * v.im[k + l]);
    double result = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
    for (; k < count; ++k)
        result = std::max (result, v.re[k] * v.re[k] + v.im[k] * v.im[k]);
    return result;
}

} // namespace korvel
