/*
 * Carries audio through the engine in place. A host block is cut into sub-blocks, and each one
 * applies pending routing, optionally encodes to mid/side, passes the four stages in order,
 * decodes and ends in the output section. Each stage and channel has a lane whose position runs
 * from 0 (dry) to 1 (processed), so stages fade in and out instead of switching. The linked
 * compressor follows the same scheme with one unit and one position for both channels.
 */
#pragma once
// Block processing and the stage runner of DspEngineT; included by DspEngineImpl.h only.

namespace korvel
{

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // A negative count becomes 0 and returns before any channel pointer is read.
    const int nch = std::min (std::max (numChannels, 0), channelCount);
    if (nch <= 0)
        return;
    for (int offset = 0; offset < numSamples; offset += maxSubBlock)
    {
        const int count = std::min (maxSubBlock, numSamples - offset);
        // In mono the second pointer repeats the first, so it stays valid although only nch
        // channels are processed.
        float* block[2] { channels[0] + offset, channels[nch > 1 ? 1 : 0] + offset };
        processSubBlock (block, nch, count, offset);
    }
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::processSubBlock (float* const* channels, int nch, int count, int offset) noexcept
{
    if (reapply)
    {
        resetState();
        reapply = false;
    }

    // Routing changes wait until the output is silent; the output section is told of the pending
    // change through the context below.
    if (output.isSilent() && routingChangePending())
        applyRoutingChange (nch);
    // While the requested delta differs from the current one, solo and output level hold their
    // present values.
    if (settings.delta == current.delta)
    {
        current.soloSection = settings.soloSection;
        current.outputDb = settings.outputDb;
    }

    // Taken before the mid/side encoding, so the output section receives the untouched left/right
    // input as its dry signal.
    for (int ch = 0; ch < nch; ++ch)
        std::copy (channels[ch], channels[ch] + count, inputCopy[(size_t) ch].data());

    // Halving here lets the decoder use a plain sum and difference: left 1.0 and right 0.5 become
    // mid 0.75 and side 0.25, which decode to 1.0 and 0.5.
    const bool midSide = current.mode == (int32_t) RoutingMode::midSide && nch == 2;
    if (midSide)
        for (int i = 0; i < count; ++i)
        {
            const float l = channels[0][i], r = channels[1][i];
            channels[0][i] = (l + r) * 0.5f;
            channels[1][i] = (l - r) * 0.5f;
        }

    handSettings (nch);

    static constexpr int normalOrder[numStages] { 0, 1, 2, 3 };
    static constexpr int fetFirstOrder[numStages] { 3, 0, 1, 2 };
    const int* order = current.fetFirst ? fetFirstOrder : normalOrder;
    for (int k = 0; k < numStages; ++k)
        runStage (order[k], channels, nch, count, offset);

    if (midSide)
        for (int i = 0; i < count; ++i)
        {
            const float m = channels[0][i], s = channels[1][i];
            channels[0][i] = m + s;
            channels[1][i] = m - s;
        }

    output.setOutputDb (current.outputDb);

    // Read after the stages have run, so a fade-out that ends in this sub-block already counts.
    bool allOut = true;
    for (int s = 0; s < numStages; ++s)
        for (int ch = 0; ch < nch; ++ch)
            allOut = allOut && lanes[(size_t) s][(size_t) ch].position <= 0.0;

    OutputContext context;
    context.bypass = settings.bypass;
    context.matchOn = settings.match;
    context.delta = current.delta;
    context.listen = current.listen;
    context.routingChangePending = routingChangePending();
    context.allStagesOut = allOut;
    const float* dry[2] { inputCopy[0].data(), inputCopy[1].data() };
    output.process (channels, dry, nch, count, context, loudness);
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::runStage (int stage, float* const* channels, int nch, int count, int offset) noexcept
{
    // Captures the signal entering the compressor, in mid/side form when that mode is on. The
    // offset places successive sub-blocks one after another in the target.
    if (stage == fetStage)
        for (int ch = 0; ch < nch; ++ch)
            if (float* target = capture[(size_t) ch])
                std::copy (channels[ch], channels[ch] + count, target + offset);

    // Must come before the stage overwrites the channel: fades, warm-up and the switched-off path
    // all output this dry signal.
    for (int ch = 0; ch < nch; ++ch)
        lanes[(size_t) stage][(size_t) ch].dry.process (channels[ch], stageDry[(size_t) ch].data(), count);

    if (stage == fetStage && stereoFetPath (nch))
    {
        const float* dry[2] { stageDry[0].data(), stageDry[1].data() };
        runStereoFet (channels, nch, dry, count);
        return;
    }
    for (int ch = 0; ch < nch; ++ch)
        runChannelLane (stage, ch, channels[ch], stageDry[(size_t) ch].data(), count);
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::runChannelLane (int stage, int ch, float* data, const float* dry, int count) noexcept
{
    auto& lane = lanes[(size_t) stage][(size_t) ch];
    const bool active = isActive (stage, ch);
    const bool isFet = stage == fetStage;
    // Only the compressor uses the warm-up count; for other stages the reference to entry 0 is
    // neither read nor written.
    int& warm = warmup[(size_t) (isFet ? ch : 0)];

    if (active || lane.position > 0.0)
    {
        lane.touched = true;
        // A stage that stood still is reset so that it does not resume from old state. Warm-up
        // starts only from fully dry, since it outputs dry samples and would make a partly blended
        // lane jump.
        if (active && ! lane.running)
        {
            resetStage (stage, ch);
            lane.running = true;
            if (isFet && lane.position <= 0.0)
                warm = warmupLength();
        }
        processStage (stage, ch, data, count);
        if (active && lane.position >= 1.0)
            return;

        double q = lane.position;
        for (int i = 0; i < count; ++i)
        {
            // During warm-up the stage has already processed the samples, but the dry ones are
            // heard and the position holds.
            if (isFet && warm >= 1)
            {
                data[i] = dry[i];
                --warm;
                continue;
            }
            // The position steps before it is used and is clamped at both ends. With dry 0.2,
            // processed 0.6 and q at 0.25 after the step, the result is 0.15 + 0.15 = 0.3.
            q = active ? std::min (1.0, q + step50) : std::max (0.0, q - step50);
            data[i] = (float) ((double) dry[i] * (1.0 - q) + (double) data[i] * q);
        }
        lane.position = q;
        return;
    }

    // A lane that has been used goes on processing while switched off, with its result replaced by
    // dry. Its state stays current, so switching back on needs no reset. Warm-up runs down
    // meanwhile: 100 left minus a count of 64 leaves 36.
    if (keepRunning[(size_t) stage] || lane.touched)
    {
        processStage (stage, ch, data, count);
        lane.running = true;
        if (isFet)
            warm = std::max (0, warm - count);
    }
    else
    {
        // Makes the next activation start with a reset.
        lane.running = false;
    }
    std::copy (dry, dry + count, data);
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::runStereoFet (float* const* channels, int nch, const float* const* dry, int count) noexcept
{
    // The first channel's lane decides for the pair, while the linked unit has its own warm-up
    // count and running flag.
    auto& lane = lanes[fetStage][0];
    auto& unit = fets[2];
    int& warm = warmup[2];
    const bool active = isActive (fetStage, 0);
    float* second = nch > 1 ? channels[1] : nullptr;

    if (active || lane.position > 0.0)
    {
        stereoFetTouched = true;
        if (active && ! stereoFetRunning)
        {
            unit.reset();
            stereoFetRunning = true;
            if (lane.position <= 0.0)
                warm = warmupLength();
        }
        unit.process (channels[0], second, count);
        if (! (active && lane.position >= 1.0))
        {
            double q = lane.position;
            for (int i = 0; i < count; ++i)
            {
                if (warm >= 1)
                {
                    for (int ch = 0; ch < nch; ++ch)
                        channels[ch][i] = dry[ch][i];
                    // Counted once per sample, not per channel, so both channels leave warm-up
                    // together.
                    --warm;
                    continue;
                }
                q = active ? std::min (1.0, q + step50) : std::max (0.0, q - step50);
                for (int ch = 0; ch < nch; ++ch)
                    channels[ch][i] = (float) ((double) dry[ch][i] * (1.0 - q) + (double) channels[ch][i] * q);
            }
            lane.position = q;
        }
    }
    else
    {
        if (keepRunning[fetStage] || stereoFetTouched)
        {
            unit.process (channels[0], second, count);
            stereoFetRunning = true;
            warm = std::max (0, warm - count);
        }
        else
        {
            stereoFetRunning = false;
        }
        for (int ch = 0; ch < nch; ++ch)
            std::copy (dry[ch], dry[ch] + count, channels[ch]);
    }
    // Keeps the second lane in step, because the check for stages being out reads both lanes in
    // stereo.
    lanes[fetStage][1].position = lane.position;
}

#undef KORVEL_ENGINE_TEMPLATE
#undef KORVEL_ENGINE

} // namespace korvel
