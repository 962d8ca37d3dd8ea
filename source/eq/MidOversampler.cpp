/*
 * Raises a signal to R times its rate, brings a processed signal back down, and delays a parallel
 * signal to match. prepare() designs one low-pass, used whole by decimate() and split into R
 * phases by upsample(). Each of the three paths has its own ring and position, so they stay
 * aligned only if every base-rate sample goes through each of them once. The single-sample and
 * block forms share these rings.
 */
#include "eq/MidOversampler.h"
#include "dsp/BesselI0.h"
#include "dsp/MathConstants.h"

#include "eq/MidTables.h"
#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{

    // Dot product over a length padded to a multiple of Lanes, with Lanes partial sums (they
    // vectorise into independent accumulators; the order differs from a plain sum only by
    // rounding).
    template <int Lanes>
    inline double dot (const double* a, const double* b, int paddedLength) noexcept
    {
        double sums[(size_t) Lanes] = {};
        for (int i = 0; i < paddedLength; i += Lanes)
            for (int j = 0; j < Lanes; ++j)
                sums[j] += a[i + j] * b[i + j];
        double total = 0.0;
        for (int j = 0; j < Lanes; ++j)
            total += sums[j];
        return total;
    }
}

MidOversampler::MidOversampler()
{
    prepare (48000.0);
}

// Estimates the filter length from the width of the transition band, then rounds up to whole taps
// per phase: a length of 138 at factor 4 gives 141 / 4 = 35. The upper clamp keeps the filter
// within the fixed arrays.
int MidOversampler::tapsPerPhase (double fs, int factor)
{
    const double edge = std::min (0.4535 * fs, 20000.0);
    // The band runs from edge to fs - edge, where the first image of the passband begins. At 48000
    // Hz that is 20000 to 28000 Hz, so 8000 Hz is set against the oversampled rate of 192000 Hz.
    const double transition = (fs - 2.0 * edge) * mid::transitionTerm / (factor * fs);
    const int length = static_cast<int> (std::ceil (mid::attenuationTerm / transition));
    return std::clamp ((length + factor - 1) / factor, 1, maxTapsPerPhase);
}

void MidOversampler::prepare (double fs)
{
    R = fs <= 50000.0 ? 4 : 2;
    m = tapsPerPhase (fs, R);
    // The extra tap makes the filter symmetric about a whole tap, so each direction delays by
    // exactly m / 2 base-rate samples. With m = 35 and R = 4 there are 141 taps, padded to 144.
    taps = m * R + 1;
    paddedTaps = (taps + padding - 1) / padding * padding;

    // As a fraction of the oversampled rate, this is half the base rate: 0.125 of 192000 Hz is
    // 24000 Hz.
    const double cutoff = 0.5 / R;
    const double centre = 0.5 * m * R;
    const double windowNorm = besselI0 (mid::kaiserBeta);
    double sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        // R is even, so centre is a whole number and t is exactly 0 at the middle tap, where the
        // sinc needs its limit value.
        const double t = i - centre;
        const double sinc = t == 0.0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * t) / (pi * t);
        const double edge = t / centre;
        const double window = besselI0 (mid::kaiserBeta * std::sqrt (std::max (0.0, 1.0 - edge * edge))) / windowNorm;
        h[(size_t) i] = sinc * window;
        sum += h[(size_t) i];
    }
    // Taps that sum to 1 pass a constant at unity gain.
    for (size_t i = 0; i < (size_t) taps; ++i)
        h[i] /= sum;
    // Clears taps left from an earlier, longer design, which the padded dot product would
    // otherwise read.
    std::fill (h.begin() + taps, h.end(), 0.0);

    paddedPhase = (m + 1 + phasePadding - 1) / phasePadding * phasePadding;
    phaseTaps.fill (0.0);
    // Phase j takes every R-th tap from j on. Scaling by R makes up for the R - 1 zeros implied
    // between inputs. With 141 taps and R = 4, phase 0 has 36 taps and the others 35, hence
    // windows of m + 1.
    for (int j = 0; j < R; ++j)
        for (int k = 0; j + k * R < taps; ++k)
            phaseTaps[(size_t) (j * phaseStride + k)] = R * h[(size_t) (j + k * R)];

    // The ring lengths follow from m and taps, so old positions and contents no longer fit.
    clear();
}

void MidOversampler::clear() noexcept
{
    history.fill (0.0);
    residualRing.fill (0.0);
    delayLine.fill (0.0);
    historyPos = 0;
    residualPos = 0;
    delayPos = 0;
}

// The history is stored twice in a row so the newest m + 1 inputs are always contiguous.
inline const double* MidOversampler::pushHistory (double x) noexcept
{
    const int length = m + 1;
    // Stepping down puts the newest input first. With m = 35 the position goes from 0 to 35, x is
    // stored at 35 and 71, and the window runs from 35 to 70.
    if (--historyPos < 0)
        historyPos += length;
    history[(size_t) historyPos] = x;
    history[(size_t) (historyPos + length)] = x;
    return history.data() + historyPos;   // w[k] = x[n - k]
}

inline void MidOversampler::upsampleOne (double x, double* out) noexcept
{
    const double* w = pushHistory (x);
    for (int j = 0; j < R; ++j)
        out[j] = dot<phasePadding> (phaseTaps.data() + j * phaseStride, w, paddedPhase);
}

inline double MidOversampler::decimateOne (const double* residuals) noexcept
{
    double result = 0.0;
    for (int j = 0; j < R; ++j)
    {
        if (--residualPos < 0)
            residualPos += taps;
        residualRing[(size_t) residualPos] = residuals[j];
        residualRing[(size_t) (residualPos + taps)] = residuals[j];
        // Every residual enters the ring, but the filter runs only at phase 0, because the other
        // outputs would be thrown away. The remaining R - 1 residuals count from the next call on.
        if (j == 0)
            result = dot<padding> (h.data(), residualRing.data() + residualPos, paddedTaps);
    }
    return result;
}

void MidOversampler::upsample (double x, double* out) noexcept
{
    upsampleOne (x, out);
}

double MidOversampler::decimate (const double* residuals) noexcept
{
    return decimateOne (residuals);
}

// All phases in one pass over the window, each with the same partial sums as dot() (so the same
// results), loading each input value once instead of once per phase.
template <int Factor>
inline void MidOversampler::upsamplePhases (double x, double* out) noexcept
{
    const double* w = pushHistory (x);
    const double* phases = phaseTaps.data();
    double sums[(size_t) Factor][(size_t) phasePadding] = {};
    for (int i = 0; i < paddedPhase; i += phasePadding)
        for (int j = 0; j < Factor; ++j)
            for (int l = 0; l < phasePadding; ++l)
                sums[j][l] += phases[j * phaseStride + i + l] * w[i + l];
    for (int j = 0; j < Factor; ++j)
    {
        double total = 0.0;
        for (int l = 0; l < phasePadding; ++l)
            total += sums[j][l];
        out[j] = total;
    }
}

KORVEL_VECTOR_CLONES
void MidOversampler::upsample (const double* x, double* out, int count) noexcept
{
    // A factor known at compile time lets the phase loops unroll. prepare() sets R to 4 or 2, so
    // the last branch is a general fallback.
    if (R == 4)
        for (int i = 0; i < count; ++i)
            upsamplePhases<4> (x[i], out + i * 4);
    else if (R == 2)
        for (int i = 0; i < count; ++i)
            upsamplePhases<2> (x[i], out + i * 2);
    else
        for (int i = 0; i < count; ++i)
            upsampleOne (x[i], out + i * R);
}

KORVEL_VECTOR_CLONES
void MidOversampler::decimate (const double* residuals, double* out, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = decimateOne (residuals + i * R);
}

double MidOversampler::delay (double x) noexcept
{
    // Reading before writing makes the delay exactly m calls: with m = 35, a value stored in a
    // slot comes out when the position returns there 35 calls later.
    const double out = delayLine[(size_t) delayPos];
    delayLine[(size_t) delayPos] = x;
    if (++delayPos >= m)
        delayPos = 0;
    return out;
}

} // namespace korvel
