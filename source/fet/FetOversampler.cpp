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

// Dot products of one span with Count others (stride apart), over whole vectors and two
// accumulators each; the shared span is loaded once for all of them.
template <int Count>
inline void dotEach (const double* shared, const double* others, int stride, int length, double* out) noexcept
{
    Vec4 even[(size_t) Count] {}, odd[(size_t) Count] {};
    int k = 0;
    for (; k + 8 <= length; k += 8)
    {
        const Vec4 lo = load4 (shared + k), hi = load4 (shared + k + 4);
        for (int i = 0; i < Count; ++i)
        {
            const double* other = others + i * stride;
            even[(size_t) i] += lo * load4 (other + k);
            odd[(size_t) i] += hi * load4 (other + k + 4);
        }
    }
    for (; k < length; k += 4)
    {
        const Vec4 v = load4 (shared + k);
        for (int i = 0; i < Count; ++i)
            even[(size_t) i] += v * load4 (others + i * stride + k);
    }
    for (int i = 0; i < Count; ++i)
        out[i] = sum4 (even[(size_t) i] + odd[(size_t) i]);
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
            case 4: dotEach<4> (line + n, reversedPhases.data(), phaseStride, phaseStride, out + 4 * n); break;
            case 2: dotEach<2> (line + n, reversedPhases.data(), phaseStride, phaseStride, out + 2 * n); break;
            default: dotEach<1> (line + n, reversedPhases.data(), phaseStride, phaseStride, out + n); break;
        }
    }
}

KORVEL_VECTOR_CLONES
void FetOversampler::decimate (const double* line, int count, double* out) const noexcept
{
    // Four outputs at a time share each load of the taps.
    int n = 0;
    for (; n + 4 <= count; n += 4)
        dotEach<4> (reversedFir.data(), line + n * os, os, paddedLength, out + n);
    for (; n < count; ++n)
        dotEach<1> (reversedFir.data(), line + n * os, os, paddedLength, out + n);
}

} // namespace korvel
