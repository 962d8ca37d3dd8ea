#pragma once

#include "core/engine/output/LoudnessMatch.h"
#include "dsp/DelayLine.h"
#include "dsp/GainRamp.h"
#include "dsp/RampTimes.h"
#include "dsp/SampleRate.h"
#include "dsp/idle/StateRegions.h"

#include <array>

namespace korvel
{

inline constexpr int maxSubBlock = 512;

// Per-sub-block facts the output stage needs from the engine.
struct OutputContext
{
    bool bypass = false;
    bool matchOn = false;
    bool delta = false;
    int listen = 0;
    bool routingChangePending = false;
    bool allStagesOut = false; // every stage crossfade position is at 0
};

// Latency-aligned dry path, output and match gain, bypass, DELTA, LISTEN and routing fades.
class OutputStage
{
public:
    void prepare (double sampleRate, int totalLatency);
    void reset (bool bypass, double outputDb, double matchGain) noexcept;

    // Glides toward the new output gain over 50 ms when the target changes.
    void setOutputDb (double db) noexcept;
    int outputRampRemaining() const noexcept { return outputGain.remaining; }

    bool isSilent() const noexcept { return transition <= 0.0; }
    void extendHold (int samples) noexcept;

    int getLatency() const noexcept { return latency; }

    // dryInput holds each channel's unprocessed input of this sub-block.
    void process (float* const* channels, const float* const* dryInput, int numChannels, int count,
                  const OutputContext& context, LoudnessMatch& loudness) noexcept;

    static double gainFromDb (double db) noexcept;

    // Whether a block with this context feeds the loudness match.
    bool measures (const OutputContext& ctx) const noexcept { return ctx.matchOn && ! ctx.bypass && bypassFade <= 0.0; }

    // Every state byte for the settledness check.
    template <class Region>
    void visitState (Region& region) const
    {
        stateregions::between (region, this, &dryRings);
        for (const auto& ring : dryRings)
            ring.visitState (region);
        stateregions::between (region, &dryRings + 1, this + 1);
    }

    // What process() does to the dry rings in a block of silence that the engine skips.
    void skipSilence (int numChannels, int count) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            dryRings[(size_t) ch].skipSilence (count);
    }

private:
    int bypassSettleStart (bool bypass, bool allStagesOut, int count) noexcept;

    double step50 = ramp::step (ramp::switchSeconds, defaultSampleRate);
    double step10 = ramp::step (ramp::routingSeconds, defaultSampleRate);
    int longLength = ramp::length (ramp::switchSeconds, defaultSampleRate);
    int shortLength = ramp::length (ramp::routingSeconds, defaultSampleRate);
    int latency = 0;

    std::array<DelayLine, 2> dryRings;
    std::array<std::array<float, maxSubBlock>, 2> dryDelayed {};

    GainRamp outputGain;
    GainRamp matchGain;
    double bypassFade = 0.0;
    double transition = 1.0;
    int hold = 0;
    bool settleFlag = true;
    int settleCounter = 0;
};

} // namespace korvel
