/*
 * Runs a primary model all the time and, during a ratio change, a secondary one that holds the old
 * ratio and fades out. While countdown is zero process uses the primary alone; above zero both
 * models get the same input and are blended. Settings arriving during a fade are queued, and its
 * end applies them or starts another fade. prepare has to come first, since it sizes the scratch
 * buffers.
 */
#include "fet/FetCore.h"
#include "dsp/RampTimes.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
// Same knobs, another ratio.
FetCoreSettings withRatio (FetCoreSettings s, int ratio) noexcept
{
    s.ratio = ratio;
    return s;
}

// Slope and curvature are zero at both ends, so the fade begins and ends without a kink; 0.5 maps
// to 0.5.
inline double smoothStep (double x) noexcept
{
    return ((6.0 * x - 15.0) * x + 10.0) * x * x * x;
}
} // namespace

void FetCore::prepare (double hostRate)
{
    primary.prepare (hostRate);
    secondary.prepare (hostRate);
    scratchFirst.assign (scratchSize, 0.0f);
    scratchSecond.assign (scratchSize, 0.0f);
    fadeLength = ramp::length (ramp::ratioSeconds, hostRate);
    preDelay = primary.ringLength();
    countdown = 0;
    queued = false;
    processed = false;
}

void FetCore::reset() noexcept
{
    // Clearing the flag alone would lose the waiting change, so the primary takes it first.
    if (queued)
        primary.setSettings (queuedSettings);
    queued = false;
    countdown = 0;
    primary.reset();
    secondary.reset();
    processed = false;
}

void FetCore::setKeySettings (const FetKeySettings& s) noexcept
{
    primary.setKeySettings (s);
    secondary.setKeySettings (s);
}

void FetCore::setSettings (const FetCoreSettings& s, bool active) noexcept
{
    const int current = primary.settings().clampedRatio();
    // With no heard output to keep continuous, a running fade and its queue are dropped and the
    // ratio switches directly.
    if (! active || ! processed)
    {
        countdown = 0;
        queued = false;
        primary.setSettings (s);
        return;
    }
    if (countdown == 0)
    {
        if (s.clampedRatio() == current)
            primary.setSettings (s);
        else
            startCrossfade (s);
        return;
    }
    // Knob moves reach both models now; the ratio waits for the running fade.
    primary.setSettings (withRatio (s, primary.settings().ratio));
    secondary.setSettings (withRatio (s, secondary.settings().ratio));
    queuedSettings = s;
    queued = true;
    queuedRatioDiffers = s.clampedRatio() != current;
}

void FetCore::startCrossfade (const FetCoreSettings& s) noexcept
{
    // The secondary must take the state and the old ratio before the primary gets the new
    // settings; afterwards both would run the new ratio.
    secondary.copyStateFrom (primary);
    secondary.setSettings (withRatio (s, primary.settings().ratio));
    primary.setSettings (s);
    countdown = fadeLength + preDelay;
}

// A new fade started here sets countdown again, so process goes on blending within the same block.
void FetCore::finishCrossfade() noexcept
{
    if (! queued)
        return;
    queued = false;
    if (queuedRatioDiffers && queuedSettings.clampedRatio() != primary.settings().clampedRatio())
        startCrossfade (queuedSettings);
    else
        primary.setSettings (queuedSettings);
}

void FetCore::process (float* first, float* second, int count, FetChunkScratch& scratch, KeyInput key) noexcept
{
    int done = 0;
    while (done < count)
    {
        float* a = first + done;
        float* b = second != nullptr ? second + done : nullptr;
        if (countdown == 0)
        {
            primary.process (a, b, count - done, key.from (done), scratch);
            break;
        }

        const int chunk = std::min ({ count - done, scratchSize, countdown });
        // The primary works in place, so the input is saved for the secondary beforehand.
        std::copy (a, a + chunk, scratchFirst.begin());
        if (b != nullptr)
            std::copy (b, b + chunk, scratchSecond.begin());
        primary.process (a, b, chunk, key.from (done), scratch);
        secondary.process (scratchFirst.data(), b != nullptr ? scratchSecond.data() : nullptr, chunk, key.from (done),
                           scratch);

        for (int i = 0; i < chunk; ++i)
        {
            // With fadeLength 240 and preDelay 88, countdown starts at 328: w is -87 to 0 for the
            // first 88 samples, which keep the old ratio, then runs from 1 to 240, where the
            // primary stands alone.
            const int w = fadeLength + i - countdown + 1;
            const double blend = w <= 0 ? 0.0 : smoothStep ((double) w / fadeLength);
            a[i] = (float) (scratchFirst[(size_t) i] * (1.0 - blend) + a[i] * blend);
            if (b != nullptr)
                b[i] = (float) (scratchSecond[(size_t) i] * (1.0 - blend) + b[i] * blend);
        }
        countdown -= chunk;
        done += chunk;
        if (countdown == 0)
            finishCrossfade();
    }
    processed = true;
}

void FetCore::copyStateFrom (const FetCore& o) noexcept
{
    primary.copyStateFrom (o.primary);
    // Outside a fade the secondary can stay stale, because startCrossfade overwrites its state.
    // fadeLength is not copied, so both cores must be prepared at the same rate.
    if (o.countdown > 0)
        secondary.copyStateFrom (o.secondary);
    queuedSettings = o.queuedSettings;
    queued = o.queued;
    queuedRatioDiffers = o.queuedRatioDiffers;
    countdown = o.countdown;
    processed = o.processed;
}

void FetCore::copyChannelFrom (const FetCore& o, int fromChannel, int toChannel) noexcept
{
    primary.copyChannelFrom (o.primary, fromChannel, toChannel);
    if (o.countdown > 0)
        secondary.copyChannelFrom (o.secondary, fromChannel, toChannel);
}

} // namespace korvel
