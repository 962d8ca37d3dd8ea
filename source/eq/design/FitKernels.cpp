#include "eq/design/FitKernels.h"

#include "dsp/FastMath.h"
#include "dsp/Vec4.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>

namespace korvel
{

namespace
{
// chosen if pick, else other, by bit masks.
[[gnu::always_inline]] inline double select (bool pick, double chosen, double other) noexcept
{
    const std::int64_t mask = -static_cast<std::int64_t> (pick);
    std::int64_t a, b;
    std::memcpy (&a, &chosen, sizeof a);
    std::memcpy (&b, &other, sizeof b);
    const std::int64_t bits = (a & mask) | (b & ~mask);
    double result;
    std::memcpy (&result, &bits, sizeof result);
    return result;
}

// One point's sum and scaling, in the order of the blocked form below.
[[gnu::always_inline]] inline void finishPoint (double sumRe, double sumIm, double direct, double magnitude,
                                                const double* startRe, const double* startIm, int k, double* outRe,
                                                double* outIm) noexcept
{
    double re = (sumRe + direct) / magnitude;
    double im = sumIm / magnitude;
    if (startRe != nullptr)
    {
        re = startRe[k] + re;
        im = startIm[k] + im;
    }
    outRe[k] = re;
    outIm[k] = im;
}

// Four points at a time as the lanes of one vector, their sums held in registers across all states
// (the state count is a template argument so that the loop over the states unrolls); each lane
// does what finishPoint does for its point, in the same order.
template <int S>
[[gnu::always_inline]] inline void combineStates (ConstComplexArrays states, int stride, const double* c,
                                                  double direct, const double* magnitude, ConstComplexArrays start,
                                                  int count, ComplexArrays out) noexcept
{
    constexpr int block = 4;
    int k = 0;
    for (; k + block <= count; k += block)
    {
        Vec4 sumRe {}, sumIm {};
        for (int i = 0; i < S; ++i)
        {
            sumRe += c[i] * load4 (states.re + i * stride + k);
            sumIm += c[i] * load4 (states.im + i * stride + k);
        }
        const Vec4 size = load4 (magnitude + k);
        Vec4 re = (sumRe + direct) / size;
        Vec4 im = sumIm / size;
        if (start.re != nullptr)
        {
            re = load4 (start.re + k) + re;
            im = load4 (start.im + k) + im;
        }
        store4 (out.re + k, re);
        store4 (out.im + k, im);
    }
    for (; k < count; ++k)
    {
        double sumRe = 0.0, sumIm = 0.0;
        for (int i = 0; i < S; ++i)
        {
            sumRe += c[i] * states.re[i * stride + k];
            sumIm += c[i] * states.im[i * stride + k];
        }
        finishPoint (sumRe, sumIm, direct, magnitude[k], start.re, start.im, k, out.re, out.im);
    }
}
} // namespace

KORVEL_VECTOR_CLONES
void FitKernels::combine (ConstComplexArrays states, int stride, int stateCount, const double* c, double direct,
                          const double* magnitude, ConstComplexArrays start, int count, ComplexArrays out) noexcept
{
    switch (stateCount)
    {
        case 5: combineStates<5> (states, stride, c, direct, magnitude, start, count, out); return;
        case 6: combineStates<6> (states, stride, c, direct, magnitude, start, count, out); return;
        case 8: combineStates<8> (states, stride, c, direct, magnitude, start, count, out); return;
        default: break;
    }
    for (int k = 0; k < count; ++k)
    {
        double sumRe = 0.0, sumIm = 0.0;
        for (int i = 0; i < stateCount; ++i)
        {
            sumRe += c[i] * states.re[i * stride + k];
            sumIm += c[i] * states.im[i * stride + k];
        }
        finishPoint (sumRe, sumIm, direct, magnitude[k], start.re, start.im, k, out.re, out.im);
    }
}

KORVEL_VECTOR_CLONES
void FitKernels::squaredSizes (ConstComplexArrays z, int count, double* out) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = z.re[k] * z.re[k] + z.im[k] * z.im[k];
}

KORVEL_VECTOR_CLONES
void FitKernels::updatePhases (ConstComplexArrays fit, double floor, int count, ComplexArrays target) noexcept
{
    // The fast form on every point whose square is normal (passes without branches, so that they
    // vectorise), then the rare others redone with the overflow-safe size.
    constexpr double smallest = std::numeric_limits<double>::min();
    constexpr double largest = std::numeric_limits<double>::max();
    const double* __restrict re = fit.re;
    const double* __restrict im = fit.im;
    double* __restrict targetRe = target.re;
    double* __restrict targetIm = target.im;
    constexpr int block = 64;
    double size[block];
    for (int first = 0; first < count; first += block)
    {
        const int n = std::min (block, count - first);
        for (int k = 0; k < n; ++k)
            size[k] = std::sqrt (
                fastmath::clamp (re[first + k] * re[first + k] + im[first + k] * im[first + k], smallest, largest));
        for (int k = 0; k < n; ++k)
        {
            // Bitwise ands and selection by bit masks, both quotients always (sizes are clamped
            // above zero): nothing the compiler would turn into a branch.
            const double squared = re[first + k] * re[first + k] + im[first + k] * im[first + k];
            const bool update = (squared >= smallest) & (squared <= largest) & (size[k] > floor);
            targetRe[first + k] = select (update, re[first + k] / size[k], targetRe[first + k]);
            targetIm[first + k] = select (update, im[first + k] / size[k], targetIm[first + k]);
        }
    }
    for (int k = 0; k < count; ++k)
    {
        const double squared = re[k] * re[k] + im[k] * im[k];
        if (squared >= smallest && squared <= largest)
            continue;
        const double abnormalSize = std::abs (std::complex<double> (re[k], im[k]));
        if (abnormalSize > floor)
        {
            targetRe[k] = re[k] / abnormalSize;
            targetIm[k] = im[k] / abnormalSize;
        }
    }
}

KORVEL_VECTOR_CLONES
void FitKernels::weightedDifference (const double* weight, ConstComplexArrays target, ConstComplexArrays start,
                                     int count, ComplexArrays out) noexcept
{
    // In vectors by hand: the compiler cannot rule out that the outputs overlap the inputs.
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const Vec4 w = load4 (weight + k);
        const Vec4 re = w * (load4 (target.re + k) - load4 (start.re + k));
        const Vec4 im = w * (load4 (target.im + k) - load4 (start.im + k));
        store4 (out.re + k, re);
        store4 (out.im + k, im);
    }
    for (; k < count; ++k)
    {
        out.re[k] = weight[k] * (target.re[k] - start.re[k]);
        out.im[k] = weight[k] * (target.im[k] - start.im[k]);
    }
}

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

KORVEL_VECTOR_CLONES
void FitKernels::logMagnitudeColumn (ConstComplexArrays fit, ConstComplexArrays state, const double* rowScale,
                                     double stateScale, int count, double* out) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = rowScale[k] * (fit.re[k] * state.re[k] + fit.im[k] * state.im[k]) / stateScale;
}

KORVEL_VECTOR_CLONES
double FitKernels::largestSquaredSize (ConstComplexArrays v, int count) noexcept
{
    // Four running maxima as the lanes of one vector, each kept as std::max keeps it.
    Vec4 largest {};
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        const Vec4 re = load4 (v.re + k), im = load4 (v.im + k);
        const Vec4 size = re * re + im * im;
        largest = largest < size ? size : largest;
    }
    double result = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
    for (; k < count; ++k)
        result = std::max (result, v.re[k] * v.re[k] + v.im[k] * v.im[k]);
    return result;
}

} // namespace korvel
