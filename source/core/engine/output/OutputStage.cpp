/*
 * Finishes each sub-block in place: the processed signal gets a gain that blends from output gain
 * to match gain as bypass fades in, then the optional subtraction of the delayed dry signal, the
 * mono listen modes and the routing fade. The dry rings are fed first and in every call, so their
 * content is already aligned when bypass or DELTA needs it. Loudness is measured on the gained
 * samples, before the later steps alter them. prepare() sets the latency that reset() and the
 * settle counter rely on, so it comes first.
 */
#include "core/engine/output/OutputStage.h"
#include "dsp/RampTimes.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

double OutputStage::gainFromDb (double db) noexcept
{
    // Limits the factor to about 0.0316 to 31.6; +6 dB gives about 1.995.
    return std::pow (10.0, std::clamp (db, -30.0, 30.0) / 20.0);
}

void OutputStage::prepare (double sampleRate, int totalLatency)
{
    step50 = ramp::step (ramp::switchSeconds, sampleRate);
    step10 = ramp::step (ramp::routingSeconds, sampleRate);
    longLength = ramp::length (ramp::switchSeconds, sampleRate);
    shortLength = ramp::length (ramp::routingSeconds, sampleRate);
    latency = std::max (0, totalLatency);
    for (auto& ring : dryRings)
        ring.setDelay (latency);
}

// outputDb is in dB, but matchGainValue is already a linear factor. Both gains jump to their
// values without a ramp.
void OutputStage::reset (bool bypass, double outputDb, double matchGainValue) noexcept
{
    for (auto& ring : dryRings)
        ring.clear();
    transition = 1.0;
    hold = 0;
    settleFlag = true;
    // A full counter marks the cleared rings as settled, so a reset into bypass can use the dry
    // path from the first sample.
    settleCounter = latency;
    bypassFade = bypass ? 1.0 : 0.0;
    outputGain.snapTo (gainFromDb (outputDb));
    matchGain.snapTo (matchGainValue);
}

void OutputStage::setOutputDb (double db) noexcept
{
    outputGain.glideTo (gainFromDb (db), longLength);
}

void OutputStage::extendHold (int samples) noexcept
{
    // Overlapping requests don't add up; the longest remaining one wins.
    hold = std::max (hold, samples);
}

// Returns how many samples had passed, capped at the latency, since bypass was found with all
// stages out, or -1 if the dry path can't be used yet. With a latency of 64 and sub-blocks of 512,
// the first such call returns -1, the second 0, so dry starts at its sample 64, and the third 64,
// so dry runs from its start. Leaving the condition starts the wait over.
int OutputStage::bypassSettleStart (bool bypass, bool allStagesOut, int count) noexcept
{
    if (bypass && allStagesOut)
    {
        if (settleFlag)
        {
            const int start = settleCounter;
            settleCounter = std::min (latency, start + count);
            return start;
        }
        settleFlag = true;
        settleCounter = 0;
        return -1;
    }
    settleFlag = false;
    settleCounter = 0;
    return -1;
}

void OutputStage::process (float* const* channels, const float* const* dryInput, int numChannels,
                           int count, const OutputContext& ctx, LoudnessMatch& loudness) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        dryRings[(size_t) ch].process (dryInput[ch], dryDelayed[(size_t) ch].data(), count);
    const float* dry[2] { dryDelayed[0].data(), dryDelayed[numChannels > 1 ? 1 : 0].data() };

    const bool learned = ctx.matchOn && loudness.hasLearnedValue();
    matchGain.glideTo (learned ? gainFromDb (loudness.matchDb()) : 1.0, shortLength);

    // Decided once per sub-block, from the fade before the loop moves it, so input and output are
    // measured over the same samples.
    const bool measuring = measures (ctx);
    if (measuring)
        loudness.measureInput (dryInput, numChannels, count);

    const int settleStart = bypassSettleStart (ctx.bypass, ctx.allStagesOut, count);

    // Here every step of the loop would leave the samples as they are. matchGain isn't tested
    // because it has no weight while bypassFade is 0.
    const bool fastPath = ! ctx.bypass && bypassFade == 0.0 && outputGain.current == 1.0
        && ! outputGain.isRunning() && ! ctx.delta && ctx.listen == 0
        && ! ctx.routingChangePending && transition == 1.0 && hold == 0 && ! measuring;
    if (fastPath)
        return;

    const bool listening = ctx.listen != 0 && numChannels == 2;
    for (int j = 0; j < count; ++j)
    {
        bypassFade = ctx.bypass ? std::min (1.0, bypassFade + step50) : std::max (0.0, bypassFade - step50);
        const double z = outputGain.next();
        const double n = matchGain.next();
        const double t = bypassFade;
        // A linear blend: z = 2, n = 1 and t = 0.25 give 1.75.
        const double gain = (1.0 - t) * z + t * n;
        const bool useDry = settleStart >= 0 && settleStart + j >= latency && t == 1.0;

        double v[2] {};
        for (int ch = 0; ch < numChannels; ++ch)
            v[ch] = (useDry ? (double) dry[ch][j] : (double) channels[ch][j]) * gain;

        if (measuring)
            loudness.measureOutput (v, numChannels);

        if (ctx.delta)
        {
            // The dry reference follows the match gain only as far as bypass has faded in. In full
            // bypass p equals n, so equal wet and dry signals cancel; with bypass off p is 1, so
            // the output gain remains part of the difference.
            const double p = n == 1.0 ? 1.0 : t * n + (1.0 - t);
            for (int ch = 0; ch < numChannels; ++ch)
                v[ch] -= (double) dry[ch][j] * p;
        }

        if (listening)
        {
            const double mixed = ctx.listen == 1 ? (v[0] + v[1]) * 0.5 : (v[0] - v[1]) * 0.5;
            v[0] = v[1] = mixed;
        }

        if (! ctx.routingChangePending)
        {
            // The hold counts down only once no routing change is pending, and keeps the output at
            // zero until the fade-in may begin.
            if (hold > 0)
            {
                --hold;
                transition = 0.0;
            }
            else
            {
                transition = std::min (1.0, transition + step10);
            }
        }
        else
        {
            transition = std::max (0.0, transition - step10);
        }

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][j] = (float) (v[ch] * transition);
    }
    if (measuring)
        loudness.finishBlock (count);
}

} // namespace korvel
