#include "eq/mid/MidOversampler.h"

#include "dsp/BesselI0.h"
#include "dsp/MathConstants.h"
#include "dsp/idle/Rest.h"

#include "dsp/FastMath.h"
#include "dsp/RateBand.h"
#include "dsp/SampleRate.h"
#include "dsp/Vec4.h"
#include "eq/mid/MidTables.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace korvel
{

MidOversampler::MidOversampler()
{
    prepare (defaultSampleRate);
}

int MidOversampler::tapsPerPhase (double fs, int factor)
{
    const double edge = std::min (0.4535 * fs, 20000.0);
    const double transition = (fs - 2.0 * edge) * mid::transitionTerm / (factor * fs);
    const int length = static_cast<int> (std::ceil (mid::attenuationTerm / transition));
    return std::clamp ((length + factor - 1) / factor, 1, maxTapsPerPhase);
}

void MidOversampler::prepare (double fs)
{
    R = perRateBand (fs, 4, 2, 2);
    m = tapsPerPhase (fs, R);
    taps = m * R + 1;

    const double cutoff = 0.5 / R;
    const double centre = 0.5 * m * R;
    const double windowNorm = besselI0 (mid::kaiserBeta);
    double sum = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        const double t = i - centre;
        // Every R-th tap from the centre sits on a zero of the sinc, where sin() leaves only
        // rounding residue: stored as the exact zero, so the filters can skip it.
        const bool onZero = t != 0.0 && std::fmod (t, (double) R) == 0.0;
        const double sinc = t == 0.0 ? 2.0 * cutoff
            : onZero                 ? 0.0
                                     : std::sin (2.0 * pi * cutoff * t) / (pi * t);
        const double edge = t / centre;
        const double window = besselI0 (mid::kaiserBeta * std::sqrt (std::max (0.0, 1.0 - edge * edge))) / windowNorm;
        h[(size_t) i] = sinc * window;
        sum += h[(size_t) i];
    }
    for (size_t i = 0; i < (size_t) taps; ++i)
        h[i] /= sum;
    std::fill (h.begin() + taps, h.end(), 0.0);

    // The phase through the centre tap has no other: it is the input scaled and delayed. The
    // other phases are convolved, in densePhases order.
    const int centreIndex = m * R / 2;
    centrePhase = centreIndex % R;
    centreBack = centreIndex / R;
    centreTap = R * h[(size_t) centreIndex];
    for (auto& phase : phaseTaps)
        phase.fill (0.0);
    for (int j = 0, d = 0; j < R; ++j)
    {
        if (j == centrePhase)
            continue;
        densePhases[(size_t) d] = j;
        for (int k = 0; j + k * R < taps; ++k)
            phaseTaps[(size_t) d][(size_t) k] = R * h[(size_t) (j + k * R)];
        ++d;
    }

    // Tap k = q R + c reads the residual k oversampled steps before phase 0: for c = 0 phase 0
    // q samples back, otherwise phase R - c one sample further back. Zero taps are left out.
    activeTaps = 0;
    for (int k = 0; k < taps; ++k)
    {
        if (h[(size_t) k] == 0.0)
            continue;
        const int q = k / R, c = k % R;
        const int phase = c == 0 ? 0 : R - c;
        const int back = c == 0 ? q : q + 1;
        activeH[(size_t) activeTaps] = h[(size_t) k];
        tapOffsets[(size_t) activeTaps] = phase * lineLength + m - back;
        ++activeTaps;
    }

    clear();
}

// Only the newest m values of each line carry into the next block; past them a line holds a
// block's inputs and the values its vector lanes read beyond a block's end, stale once a shorter
// block follows and never read again, which must not keep the stage from resting.
double MidOversampler::largestState() const noexcept
{
    const auto newest = [this] (const double* line) { return rest::largestMagnitude (std::span (line, (size_t) m)); };
    double largest = std::max (newest (inputLine.data()), newest (delayLine.data()));
    for (int p = 0; p < R; ++p)
        largest = std::max (largest, newest (residualLines.data() + p * lineLength));
    return largest;
}

void MidOversampler::clear() noexcept
{
    inputLine.fill (0.0);
    residualLines.fill (0.0);
    delayLine.fill (0.0);
}

// The line (oldest value first), then the new values: the output is the first count of them,
// the line the last m.
void MidOversampler::delayBlock (const double* x, double* out, int count) noexcept
{
    double* const joined = delayJoined.data();
    std::copy_n (delayLine.begin(), m, joined);
    std::copy_n (x, count, joined + m);
    std::copy_n (joined, count, out);
    std::copy_n (joined + count, m, delayLine.begin());
}

// Each tap is applied to a group of consecutive inputs, giving that many outputs of every phase at
// once (one vector lane per output); the sums keep the tap order of a plain convolution.
// Inlined so that each clone of the block forms compiles it for its own target.
template <int Factor>
[[gnu::always_inline]] inline void MidOversampler::upsampleBlock (const double* x, double* out, int count) noexcept
{
    constexpr int dense = Factor - 1;
    constexpr int vectors = upsampleGroup / 4;
    double* const line = inputLine.data();
    std::copy_n (x, count, line + m);
    for (int start = 0; start < count; start += upsampleGroup)
    {
        Vec4 sums[(size_t) dense][(size_t) vectors] = {};
        for (int k = 0; k <= m; ++k)
        {
            const double* in = line + m + start - k;
            Vec4 values[(size_t) vectors];
            for (int v = 0; v < vectors; ++v)
                values[v] = load4 (in + 4 * v);
            for (int d = 0; d < dense; ++d)
            {
                const double tap = phaseTaps[(size_t) d][(size_t) k];
                for (int v = 0; v < vectors; ++v)
                    sums[d][v] += tap * values[v];
            }
        }
        const int n = std::min (upsampleGroup, count - start);
        const double* centre = line + m + start - centreBack;
        for (int l = 0; l < n; ++l)
        {
            double* phases = out + (start + l) * Factor;
            for (int d = 0; d < dense; ++d)
                phases[densePhases[(size_t) d]] = sums[d][l / 4][l % 4];
            phases[centrePhase] = centreTap * centre[l];
        }
    }
    std::copy_n (line + count, m, line);
}

template <int Factor>
[[gnu::always_inline]] inline void MidOversampler::decimateBlock (const double* residuals, double* out, int count) noexcept
{
    constexpr int vectors = decimateGroup / 4;
    double* const lines = residualLines.data();
    for (int i = 0; i < count; ++i)
        for (int p = 0; p < Factor; ++p)
            lines[p * lineLength + m + i] = residuals[i * Factor + p];
    for (int start = 0; start < count; start += decimateGroup)
    {
        Vec4 sums[(size_t) vectors] = {};
        for (int k = 0; k < activeTaps; ++k)
        {
            const double tap = activeH[(size_t) k];
            const double* in = lines + tapOffsets[(size_t) k] + start;
            for (int v = 0; v < vectors; ++v)
                sums[v] += tap * load4 (in + 4 * v);
        }
        double outputs[(size_t) decimateGroup];
        for (int v = 0; v < vectors; ++v)
            store4 (outputs + 4 * v, sums[v]);
        std::copy_n (outputs, std::min (decimateGroup, count - start), out + start);
    }
    for (int p = 0; p < Factor; ++p)
        std::copy_n (lines + p * lineLength + count, m, lines + p * lineLength);
}

KORVEL_VECTOR_CLONES
void MidOversampler::upsample (const double* x, double* out, int count) noexcept
{
    for (int start = 0; start < count; start += maxBlock)
    {
        const int n = std::min (maxBlock, count - start);
        if (R == 4)
            upsampleBlock<4> (x + start, out + start * 4, n);
        else
            upsampleBlock<2> (x + start, out + start * 2, n);
    }
}

KORVEL_VECTOR_CLONES
void MidOversampler::decimate (const double* residuals, double* out, int count) noexcept
{
    for (int start = 0; start < count; start += maxBlock)
    {
        const int n = std::min (maxBlock, count - start);
        if (R == 4)
            decimateBlock<4> (residuals + start * 4, out + start, n);
        else
            decimateBlock<2> (residuals + start * 2, out + start, n);
    }
}

} // namespace korvel
