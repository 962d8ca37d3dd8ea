#pragma once

#include "dsp/DelayLine.h"
#include "dsp/RampTimes.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

// The crossfade that switches a stage in or out, and the compressor's warm-up, at one rate.
struct LaneTiming
{
    // A compressor switched in passes its input dry this long while its detector settles.
    static constexpr double warmupSeconds = 0.03;

    double step = 0.0; // crossfade position change per sample
    int warmup = 0;    // samples

    static LaneTiming forRate (double fs) noexcept
    {
        return { ramp::step (ramp::switchSeconds, fs), std::max (0, (int) std::lround (warmupSeconds * fs)) };
    }
};

// Whether a stage instance has been processing, and whether it ever was switched in.
struct LaneFlags
{
    bool running = false;
    bool touched = false;
};

// One stage instance's place in the chain: its crossfade position against the latency-aligned
// dry copy of its input.
struct StageLane
{
    double position = 0.0;
    LaneFlags flags;
    DelayLine dry;

    template <class Region>
    void visitState (Region& region) const
    {
        region (&position, sizeof (position));
        region (&flags, sizeof (flags));
        dry.visitState (region);
    }
};

// Whether crossfadeLane() runs the stage in a block: while it is heard or fading out, and while it is
// kept running or has ever been switched in.
inline bool laneRuns (const LaneFlags& flags, double position, bool active, bool keepRun) noexcept
{
    return active || position > 0.0 || keepRun || flags.touched;
}

// One stage instance against its dry copy: switched in or out with a crossfade, a compressor first
// passing its warm-up dry (warm non-null), and an inactive instance kept running when asked.
template <class Process, class Reset>
void crossfadeLane (const LaneTiming& timing, LaneFlags& flags, double& position, bool active, bool keepRun,
                    int* warm, float* const* channels, const float* const* dry, int nch, int count,
                    Process process, Reset reset) noexcept
{
    if (active || position > 0.0)
    {
        flags.touched = true;
        if (active && ! flags.running)
        {
            reset();
            flags.running = true;
            if (warm != nullptr && position <= 0.0)
                *warm = timing.warmup;
        }
        process();
        if (active && position >= 1.0)
            return;

        double q = position;
        for (int i = 0; i < count; ++i)
        {
            if (warm != nullptr && *warm >= 1)
            {
                for (int ch = 0; ch < nch; ++ch)
                    channels[ch][i] = dry[ch][i];
                --*warm;
                continue;
            }
            q = active ? std::min (1.0, q + timing.step) : std::max (0.0, q - timing.step);
            for (int ch = 0; ch < nch; ++ch)
                channels[ch][i] = (float) ((double) dry[ch][i] * (1.0 - q) + (double) channels[ch][i] * q);
        }
        position = q;
        return;
    }

    if (laneRuns (flags, position, active, keepRun))
    {
        process();
        flags.running = true;
        if (warm != nullptr)
            *warm = std::max (0, *warm - count);
    }
    else
    {
        flags.running = false;
    }
    for (int ch = 0; ch < nch; ++ch)
        std::copy (dry[ch], dry[ch] + count, channels[ch]);
}

} // namespace korvel
