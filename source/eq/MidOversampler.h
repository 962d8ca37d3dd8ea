#pragma once

// Band-limited oversampling around the mid stage's nonlinearity: a Kaiser-windowed sinc shared by
// the polyphase upsampler and the decimator of the residual (F(s) - s), and the delay line that
// aligns the main path with them. Latency: m base-rate samples (m/2 each way).

#include "eq/MidTables.h"

#include <array>

namespace korvel
{

class MidOversampler
{
public:
    static constexpr int maxFactor = 4;
    static constexpr int maxTapsPerPhase = mid::maxTapsPerPhase;
    static constexpr int maxTaps = maxTapsPerPhase * maxFactor + 1;
    static constexpr int padding = 16;   // filters are zero-padded to a multiple of this
    static constexpr int maxPaddedTaps = (maxTaps + padding - 1) / padding * padding;
    static constexpr int phasePadding = 8;
    static constexpr int phaseStride = (maxTapsPerPhase + 1 + phasePadding - 1) / phasePadding * phasePadding;

    MidOversampler();

    void prepare (double sampleRate);
    void clear() noexcept;

    int factor() const noexcept { return R; }
    int latency() const noexcept { return m; }
    int tapCount() const noexcept { return taps; }
    const double* filter() const noexcept { return h.data(); }

    // One base-rate sample in, factor() oversampled values out (phase 0 first).
    void upsample (double x, double* out) noexcept;

    // factor() residuals in phase order; returns the decimated value (taken at phase 0).
    double decimate (const double* residuals) noexcept;

    // The main path, delayed by latency() samples.
    double delay (double x) noexcept;

    // Block forms: count base-rate samples in, count * factor() oversampled values out; and
    // count * factor() residuals in, count decimated values out.
    void upsample (const double* x, double* out, int count) noexcept;
    void decimate (const double* residuals, double* out, int count) noexcept;

    // Passband edge and taps per phase for a sample rate and factor.
    static int tapsPerPhase (double sampleRate, int factor);

private:
    const double* pushHistory (double x) noexcept;
    void upsampleOne (double x, double* out) noexcept;
    template <int Factor>
    void upsamplePhases (double x, double* out) noexcept;
    double decimateOne (const double* residuals) noexcept;

    int R = 4;
    int m = 35;
    int taps = 141;
    int paddedTaps = 144;
    std::array<double, maxPaddedTaps> h {};
    // Upsampling taps by phase, scaled by R: phaseTaps[j * phaseStride + k] = R h[j + k R],
    // zero beyond the filter.
    int paddedPhase = 40;
    std::array<double, phaseStride * maxFactor> phaseTaps {};

    // Mirrored rings: every value is written twice so that each window is contiguous; the
    // margins hold the (finite) values read against zero taps.
    std::array<double, 2 * (maxTapsPerPhase + 1) + phasePadding> history {};
    int historyPos = 0;
    std::array<double, 2 * maxTaps + padding> residualRing {};
    int residualPos = 0;
    std::array<double, maxTapsPerPhase> delayLine {};
    int delayPos = 0;
};

} // namespace korvel
