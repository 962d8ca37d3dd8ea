#pragma once

#include "core/engine/solo/SoloBand.h"
#include "dsp/Biquad.h"
#include "dsp/SampleRate.h"

#include <array>
#include <cstdint>

namespace korvel
{

// Band-limits the finished output for a band solo: a 24 dB/oct high-pass and/or low-pass (two
// equal Butterworth sections each), faded in and out and retuned by crossfading two filter sets.
class SoloBandFilter
{
public:
    static constexpr double minEdgeHz = 10.0;
    static constexpr double maxEdgeRatio = 0.45; // of the sample rate

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // One block after the engine: works out the band from the raw "solo" and "mode" values and
    // both channel sets, retunes, and filters the first numChannels (at most 2) channels in place.
    void process (float* const* channels, int numChannels, int numSamples,
                  float solo, float mode, const std::array<ChannelParams, 2>& sets, bool bypass) noexcept;

    // The two halves of `process`: retune one channel to edges already limited to the usable
    // range (0 = no edge), then filter with the band engaged (`active`) or fading out.
    void update (int channel, double hpHz, double lpHz) noexcept;
    void apply (float* const* channels, int numChannels, int numSamples, bool active) noexcept;

    double engageFade() const noexcept { return engage; }
    double activeHpHz (int channel) const noexcept { return activeSet (channel).hpHz; }
    double activeLpHz (int channel) const noexcept { return activeSet (channel).lpHz; }

private:
    // One section with its state; a non-finite output clears it.
    struct Section
    {
        Biquad coeffs;
        BiquadState state;

        double process (double x) noexcept;
        void clear() noexcept { state = {}; }
    };

    struct FilterSet
    {
        double hpHz = 0.0, lpHz = 0.0;
        std::array<Section, 2> highPass {}, lowPass {};

        void design (double sampleRate, double hp, double lp) noexcept;
        double process (double x) noexcept;
        void clear() noexcept;
    };

    struct Channel
    {
        std::array<FilterSet, 2> sets {};
        int32_t active = 0;
        double crossfade = 1.0; // 1: no set crossfade running
        double pendingHp = 0.0, pendingLp = 0.0;
        bool pending = false;

        double process (double x, double sampleRate, double step) noexcept;
        void startClean() noexcept;
    };

    const FilterSet& activeSet (int channel) const noexcept;
    double limitEdge (double hz) const noexcept;

    double fs = defaultSampleRate;
    double rampStep = 0.001;
    double engage = 0.0;
    std::array<Channel, 2> lanes {};
};

} // namespace korvel
