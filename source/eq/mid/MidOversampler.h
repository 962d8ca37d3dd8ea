#pragma once

// Band-limited oversampling around the mid stage's nonlinearity: a Kaiser-windowed sinc shared by
// the polyphase upsampler and the decimator of the residual (F(s) - s), and the delay line that
// aligns the main path with them. Latency: m base-rate samples (m/2 each way).

#include "dsp/AlignedVector.h"
#include "eq/mid/MidTables.h"

#include <array>
#include <cstddef>

namespace korvel
{

class MidOversampler
{
public:
    static constexpr int maxFactor = 4;
    static constexpr int maxTapsPerPhase = mid::maxTapsPerPhase;
    static constexpr int maxTaps = maxTapsPerPhase * maxFactor + 1;
    static constexpr int maxBlock = 128; // base-rate samples per pass; longer calls are split

    MidOversampler();

    void prepare (double sampleRate);
    void clear() noexcept;
    double largestState() const noexcept;

    int factor() const noexcept { return R; }
    int latency() const noexcept { return m; }
    int tapCount() const noexcept { return taps; }
    const double* filter() const noexcept { return h.data(); }

    // The main path, delayed by latency() samples: count <= maxBlock consecutive samples (x and
    // out apart).
    void delayBlock (const double* x, double* out, int count) noexcept;

    // count base-rate samples in, count * factor() oversampled values out (phase 0 first); and
    // count * factor() residuals in phase order, count decimated values out (taken at phase 0).
    void upsample (const double* x, double* out, int count) noexcept;
    void decimate (const double* residuals, double* out, int count) noexcept;

    // Passband edge and taps per phase for a sample rate and factor.
    static int tapsPerPhase (double sampleRate, int factor);

private:
    // Both filters compute several consecutive outputs at once (one vector lane each), so the
    // inputs sit in straight lines: the newest m values of earlier blocks, then the block's own,
    // then room for the lanes that run past the block's end.
    static constexpr int upsampleGroup = 12;
    static constexpr int decimateGroup = 32;
    static constexpr int lineLength = maxTapsPerPhase + maxBlock + decimateGroup;

    template <int Factor>
    void upsampleBlock (const double* x, double* out, int count) noexcept;
    template <int Factor>
    void decimateBlock (const double* residuals, double* out, int count) noexcept;

    int R = 4;
    int m = 35;
    int taps = 141;
    std::array<double, maxTaps> h {};
    // Upsampling: the phase through the centre tap is R h[centre] times the input centreBack
    // samples back; the others' taps, scaled by R, are phaseTaps[d][k] = R h[densePhases[d] + k R],
    // zero beyond the filter.
    int centrePhase = 0, centreBack = 0;
    double centreTap = 0.0;
    std::array<int, maxFactor - 1> densePhases {};
    std::array<std::array<double, maxTapsPerPhase + 1>, maxFactor - 1> phaseTaps {};
    // Decimation: the non-zero taps, and where each reads in residualLines relative to the
    // block's first output.
    int activeTaps = 0;
    std::array<double, maxTaps> activeH {};
    std::array<int, maxTaps> tapOffsets {};

    // The lines the filters read in vectors start on a cache line.
    alignas (cacheLineBytes) std::array<double, lineLength> inputLine {};
    // The residuals split by phase: phase p at p * lineLength, one value per base-rate sample.
    alignas (cacheLineBytes) std::array<double, lineLength * maxFactor> residualLines {};
    std::array<double, maxTapsPerPhase> delayLine {};
    alignas (cacheLineBytes) std::array<double, maxTapsPerPhase + maxBlock> delayJoined {};
};

} // namespace korvel
