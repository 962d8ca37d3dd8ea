/*
 * Predicts audio that could have preceded the first block after a reset and uses it to smooth the
 * engine's start. preparePreRoll extrapolates up to two channels into preRoll, fades the beginning
 * in and copies the end to tail; run in the header then feeds preRoll to the engine and arms
 * remaining. crossfade uses up tail over one or more blocks, with position carrying the progress.
 * configure has to come first, because the later steps write into buffers it sizes and do not grow
 * them.
 */
#include "core/engine/ResetContinuation.h"
#include "dsp/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
constexpr int minLead = 128;
constexpr int maxFade = 256;
constexpr double minEnergy = 1e-20;

// Rising half-cosine weight of sample j within a fade of `length` samples.
double riseWeight (int j, int length) noexcept
{
    return 0.5 - 0.5 * std::cos (((double) j + 0.5) * pi / (double) length);
}
} // namespace

void ResetContinuation::configure (int newLatency)
{
    latency = std::max (newLatency, 0);
    const size_t tailLength = (size_t) (latency < 2 ? 1 : latency);
    for (size_t i = 0; i < 2; ++i)
    {
        // Room for the longest pre-roll, latency plus a lead of maxSource, so preparePreRoll never
        // needs to allocate.
        preRoll[i].assign ((size_t) latency + maxSource, 0.0f);
        tail[i].assign (tailLength, 0.0f);
    }
    remaining = position = 0;
}

int ResetContinuation::preparePreRoll (const float* const* input, int numChannels, int numSamples) noexcept
{
    // Drops a crossfade still running from an earlier reset, since tail may be overwritten below.
    remaining = position = 0;
    if (latency == 0 || numSamples < minBlock || numChannels <= 0)
        return 0;

    // The lead comes before the latency-long end: 16 samples give 128, 300 give 600, and 512 or
    // more give 1024.
    const int lead = std::clamp (2 * numSamples, minLead, maxSource);
    const int fade = std::min (lead, maxFade);
    const int length = latency + lead;
    const int channels = std::min (numChannels, 2);
    const int sourceLength = std::min (numSamples, maxSource);

    bool anyPredicted = false;
    for (int i = 0; i < channels; ++i)
    {
        float* out = preRoll[(size_t) i].data();
        if (extrapolate (input[i], sourceLength, out, length))
            anyPredicted = true;
        else
            std::fill (out, out + length, 0.0f);
    }
    if (! anyPredicted)
        return 0;

    for (int i = 0; i < channels; ++i)
    {
        float* out = preRoll[(size_t) i].data();
        for (int j = 0; j < fade; ++j)
            out[j] = (float) ((double) out[j] * riseWeight (j, fade));
        // The last latency samples are those a latent engine still holds after the pre-roll, so
        // they line up with its first outputs.
        std::copy (out + lead, out + lead + latency, tail[(size_t) i].data());
    }
    return length;
}

bool ResetContinuation::extrapolate (const float* source, int count, float* out, int length) noexcept
{
    const int n = std::clamp (count, 0, maxSource);
    double energy = 0.0;
    for (int k = 0; k < n; ++k)
    {
        // Newest sample first, so that predicting forwards in this array means going back in time.
        reversed[(size_t) k] = (double) source[n - 1 - k];
        energy += reversed[(size_t) k] * reversed[(size_t) k];
    }
    if (! (energy > minEnergy) || ! std::isfinite (energy))
        return false;

    auto& fe = forwardError;
    auto& be = backwardError;
    auto& a = coefficients;
    std::copy (reversed.begin(), reversed.begin() + n, fe.begin());
    std::copy (reversed.begin(), reversed.begin() + n, be.begin());

    // At least four samples per coefficient: 16 samples give order 4, and 128 or more give the
    // full 32.
    const int order = std::min (n / 4, maxOrder);
    a.fill (0.0);
    a[0] = 1.0;

    for (int m = 1; m <= order && m < n; ++m)
    {
        double num = 0.0, den = 0.0;
        for (int k = m; k < n; ++k)
        {
            num += fe[(size_t) k] * be[(size_t) k - 1];
            den += fe[(size_t) k] * fe[(size_t) k] + be[(size_t) k - 1] * be[(size_t) k - 1];
        }
        if (! (den > 0.0))
            break;

        // Since 2|xy| never exceeds x² + y², g stays within -1 to 1 apart from rounding, which
        // keeps the predictor from growing.
        const double g = -2.0 * num / den;
        previousCoefficients = a;
        for (int t = 1; t <= m; ++t)
            a[(size_t) t] = previousCoefficients[(size_t) t] + g * previousCoefficients[(size_t) (m - t)];

        // Runs downwards because be[k] needs the old be[k - 1]; upwards it would read a value
        // already updated.
        for (int k = n - 1; k >= m; --k)
        {
            const double f = fe[(size_t) k], b = be[(size_t) k - 1];
            fe[(size_t) k] = f + g * b;
            be[(size_t) k] = b + g * f;
        }
    }

    // history[0] starts as source[0], the sample next to the first one to predict.
    for (int i = 0; i < order; ++i)
        history[(size_t) i] = reversed[(size_t) (n - 1 - i)];

    for (int j = 0; j < length; ++j)
    {
        double p = 0.0;
        for (int t = 1; t <= order; ++t)
            p -= a[(size_t) t] * history[(size_t) t - 1];
        if (! std::isfinite (p))
            return false;

        for (int t = order - 1; t > 0; --t)
            history[(size_t) t] = history[(size_t) t - 1];
        if (order > 0)
            history[0] = p;
        out[length - 1 - j] = (float) p;
    }
    return true;
}

void ResetContinuation::crossfade (float* const* output, int numChannels, int numSamples) noexcept
{
    if (remaining <= 0 || numSamples <= 0)
        return;

    const int count = std::min (remaining, numSamples);
    const int channels = std::min (numChannels, 2);
    for (int s = 0; s < count; ++s)
    {
        // position continues the curve across blocks: with latency 100 and blocks of 64, the
        // second call blends samples 64 to 99.
        const double d = riseWeight (s + position, latency);
        for (int i = 0; i < channels; ++i)
        {
            float& sample = output[i][s];
            sample = (float) ((1.0 - d) * (double) tail[(size_t) i][(size_t) (position + s)] + d * (double) sample);
        }
    }
    position += count;
    remaining -= count;
}

} // namespace korvel
