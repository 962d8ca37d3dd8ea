#include "fet/FetOversampler.h"
#include "dsp/BesselI0.h"
#include "dsp/FastMath.h"
#include "dsp/MathConstants.h"
#include "dsp/Vec4.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{

struct KaiserDesign
{
    int os;
    int halfLength;
    double beta;
    double cutoff; // fraction of the base Nyquist band kept
};

KaiserDesign chooseDesign (double fs)
{
    if (fs < 60000.0)
        return { 4, 43, 22.469, 0.49344 };
    if (fs < 120000.0)
        return { 2, 43, 21.75, 0.27844 };
    return { 1, 60, 17.375, 0.13375 };
}
int roundUp (int n, int multiple)
{
    return (n + multiple - 1) / multiple * multiple;
}

inline double sum4 (Vec4 v) noexcept
{
    return (v[0] + v[1]) + (v[2] + v[3]);
}

// Dot product of two spans of a whole number of vectors, over two accumulators.
inline double dot (const double* a, const double* b, int length) noexcept
{
    Vec4 even {}, odd {};
    int k = 0;
    for (; k + 8 <= length; k += 8)
    {
        even += load4 (a + k) * load4 (b + k);
        odd += load4 (a + k + 4) * load4 (b + k + 4);
    }
    for (; k < length; k += 4)
        even += load4 (a + k) * load4 (b + k);
    return sum4 (even + odd);
}

// dot() of one row with several spans (stride apart), loading the row once for all spans. Each
// span keeps dot()'s accumulators and order, so the sums are the same to the bit.
template <std::size_t Spans>
inline void dotSpans (const double* a, const double* spans, int stride, int length, double* out) noexcept
{
    Vec4 even[Spans] {}, odd[Spans] {};
    int k = 0;
    for (; k + 8 <= length; k += 8)
    {
        const Vec4 lo = load4 (a + k), hi = load4 (a + k + 4);
        for (std::size_t s = 0; s < Spans; ++s)
        {
            const double* b = spans + (int) s * stride;
            even[s] += lo * load4 (b + k);
            odd[s] += hi * load4 (b + k + 4);
        }
    }
    for (; k < length; k += 4)
    {
        const Vec4 v = load4 (a + k);
        for (std::size_t s = 0; s < Spans; ++s)
            even[s] += v * load4 (spans + (int) s * stride + k);
    }
    for (std::size_t s = 0; s < Spans; ++s)
        out[s] = sum4 (even[s] + odd[s]);
}

// dot() of several rows (stride apart) with one span, loading the span once for all rows. Each
// row keeps dot()'s accumulators and order, so the sums are the same to the bit.
template <std::size_t Rows>
inline void dotRows (const double* rows, int stride, const double* b, int length, double* out) noexcept
{
    Vec4 even[Rows] {}, odd[Rows] {};
    int k = 0;
    for (; k + 8 <= length; k += 8)
    {
        const Vec4 lo = load4 (b + k), hi = load4 (b + k + 4);
        for (std::size_t r = 0; r < Rows; ++r)
        {
            const double* row = rows + (int) r * stride;
            even[r] += load4 (row + k) * lo;
            odd[r] += load4 (row + k + 4) * hi;
        }
    }
    for (; k < length; k += 4)
    {
        const Vec4 v = load4 (b + k);
        for (std::size_t r = 0; r < Rows; ++r)
            even[r] += load4 (rows + (int) r * stride + k) * v;
    }
    for (std::size_t r = 0; r < Rows; ++r)
        out[r] = sum4 (even[r] + odd[r]);
}
} // namespace

void MirroredRing::resize (int newLength)
{
    length = std::max (1, newLength);
    data.assign ((size_t) (2 * length), 0.0);
    write = 0;
}

void MirroredRing::clear()
{
    std::fill (data.begin(), data.end(), 0.0);
    write = 0;
}

void MirroredRing::fill (double x)
{
    std::fill (data.begin(), data.end(), x);
}

void FetOversampler::design (double fs)
{
    const KaiserDesign k = chooseDesign (fs);
    os = k.os;
    halfLen = k.halfLength;
    const int n = os * halfLen;
    const double fc = k.cutoff / os;
    const double i0Beta = besselI0 (k.beta);

    fir.assign ((size_t) (2 * n + 1), 0.0);
    double sum = 0.0;
    for (int i = 0; i <= 2 * n; ++i)
    {
        const double t = i - n;
        const double sinc = (i == n) ? 2.0 * fc : std::sin (2.0 * pi * fc * t) / (pi * t);
        const double r = t / n;
        const double window = besselI0 (k.beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / i0Beta;
        fir[(size_t) i] = sinc * window;
        sum += fir[(size_t) i];
    }
    for (auto& h : fir)
        h /= sum;
    paddedLength = roundUp (2 * n + 1, vectorLength);
    reversedFir.assign ((size_t) paddedLength, 0.0);
    std::copy (fir.rbegin(), fir.rend(), reversedFir.end() - (ptrdiff_t) fir.size());

    // Internal sample p of a base step sits os − 1 − p internal samples before
    // the newest base sample; its taps are those with i ≡ (os − 1 − p) mod os.
    phaseLen = 2 * halfLen + 1;
    phaseStride = roundUp (phaseLen, vectorLength);
    reversedPhases.assign ((size_t) (os * phaseStride), 0.0);
    for (int p = 0; p < os; ++p)
    {
        const int offset = (os - 1 - p);
        const int first = offset == 0 ? 0 : os - offset; // smallest tap index in this phase
        const int baseShift = offset == 0 ? 0 : 1;       // phase reads from one base sample back
        double* dst = reversedPhases.data() + (size_t) (p * phaseStride);
        for (int kk = 0; kk + baseShift < phaseLen; ++kk)
        {
            const int tap = first + kk * os;
            if (tap <= 2 * n)
                dst[phaseStride - 1 - (kk + baseShift)] = fir[(size_t) tap] * os;
        }
    }
}

// The filter sums read whole vectors: the taps are padded with leading zeros, which meet older
// history, so the extra products add nothing. Reading plain lines in time order, rather than rings
// newest first right after each push, keeps the loads clear of the stores that produced them.
KORVEL_VECTOR_CLONES
void FetOversampler::interpolate (const double* line, int count, double* out) const noexcept
{
    for (int n = 0; n < count; ++n)
    {
        switch (os)
        {
            case 4: dotRows<4> (reversedPhases.data(), phaseStride, line + n, phaseStride, out + 4 * n); break;
            case 2: dotRows<2> (reversedPhases.data(), phaseStride, line + n, phaseStride, out + 2 * n); break;
            default: dotRows<1> (reversedPhases.data(), phaseStride, line + n, phaseStride, out + n); break;
        }
    }
}

KORVEL_VECTOR_CLONES
void FetOversampler::decimate (const double* line, int count, double* out) const noexcept
{
    // Four outputs at a time share each load of the taps.
    int n = 0;
    for (; n + 4 <= count; n += 4)
        dotSpans<4> (reversedFir.data(), line + n * os, os, paddedLength, out + n);
    for (; n < count; ++n)
        out[n] = dot (reversedFir.data(), line + n * os, paddedLength);
}

} // namespace korvel
