/*
 * Runs audio through the engine in place. process() cuts a host block into sub-blocks; each one
 * applies a due reset or routing change, keeps a copy of the input, encodes to mid and side if
 * asked, passes the four stages in order, decodes, and ends in the output stage. runStage() delays
 * a dry copy and gives each stage instance to crossfadeLane(), or both channels at once to
 * processPair() when neither is fading. The two macros must be defined before this point and are
 * undefined at the end.
 */
#pragma once
// Block processing and the stage runner of DspEngineT; included by DspEngineImpl.h only.

namespace korvel
{

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // Never more channels than were prepared; zero or a negative count leaves the buffers
    // untouched.
    const int nch = std::min (std::max (numChannels, 0), channelCount);
    if (nch <= 0)
        return;
    for (int offset = 0; offset < numSamples; offset += maxSubBlock)
    {
        const int count = std::min (maxSubBlock, numSamples - offset);
        // With one channel the second pointer repeats the first, so no element beyond the given
        // array is read.
        float* block[2] { channels[0] + offset, channels[nch > 1 ? 1 : 0] + offset };
        processSubBlock (block, nch, count, offset);
    }
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::processSubBlock (float* const* channels, int nch, int count, int offset) noexcept
{
    // The reset comes first, because it brings the routing in force up to date and the steps after
    // it rely on that.
    if (reapply)
    {
        resetState();
        reapply = false;
    }

    if (output.isSilent() && routingChangePending())
        applyRoutingChange (nch);
    // While a delta change waits for silence, solo and output level keep their old values;
    // applyRoutingChange() then takes all of them together.
    if (settings.delta == current.delta)
    {
        current.soloSection = settings.soloSection;
        current.outputDb = settings.outputDb;
    }

    for (int ch = 0; ch < nch; ++ch)
        std::copy (channels[ch], channels[ch] + count, inputCopy[(size_t) ch].data());

    const bool midSide = current.mode == (int32_t) RoutingMode::midSide && nch == 2;
    if (midSide)
        for (int i = 0; i < count; ++i)
        {
            // With left 0.8 and right 0.2 this gives mid 0.5 and side 0.3; the decoding after the
            // stages returns 0.5 + 0.3 = 0.8 and 0.5 - 0.3 = 0.2.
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

    bool allOut = true;
    for (int s = 0; s < numStages; ++s)
        for (int ch = 0; ch < nch; ++ch)
            allOut = allOut && lanes[(size_t) s][(size_t) ch].position <= 0.0;

    OutputContext context;
    context.bypass = settings.bypass;
    context.matchOn = settings.match;
    context.delta = current.delta;
    context.listen = current.listen;
    // Tells the output that a change waits; a later sub-block applies it when isSilent() holds.
    context.routingChangePending = routingChangePending();
    context.allStagesOut = allOut;
    const float* dry[2] { inputCopy[0].data(), inputCopy[1].data() };
    output.process (channels, dry, nch, count, context, loudness);
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::runStage (int stage, float* const* channels, int nch, int count, int offset) noexcept
{
    // Captured before the stage alters the buffer, and written at the sub-block's offset so the
    // pieces join into one host block.
    if (stage == fetStage)
        for (int ch = 0; ch < nch; ++ch)
            if (float* target = capture[(size_t) ch])
                std::copy (channels[ch], channels[ch] + count, target + offset);

    // Runs for switched-out stages too, so the delay line holds current signal whenever a fade
    // begins.
    for (int ch = 0; ch < nch; ++ch)
        lanes[(size_t) stage][(size_t) ch].dry.process (channels[ch], stageDry[(size_t) ch].data(), count);

    if (stage == fetStage && stereoFetPath (nch))
    {
        // Unit 2 runs both channels with channel 0's activity, warm-up and crossfade.
        auto& unit = fets[2];
        float* second = nch > 1 ? channels[1] : nullptr;
        const float* dry[2] { stageDry[0].data(), stageDry[1].data() };
        crossfadeLane (
            stereoFet, lanes[fetStage][0].position, isActive (fetStage, 0), keepRunning[fetStage],
            &warmup[2], channels, dry, nch, count,
            [&] { unit.process (channels[0], second, count); }, [&] { unit.reset(); });
        // Channel 1 has no fade of its own here, so it copies channel 0's position for the
        // read-outs and for a later change to separate units.
        lanes[fetStage][1].position = lanes[fetStage][0].position;
        return;
    }
    // With two channels the equaliser stages alternate between the channels one control block at a
    // time, so that the second channel finds the first one's design of the same tick and takes it
    // when its inputs are identical (always so in Stereo mode).
    const int step = nch > 1 ? stageFollowStep (stage) : 0;
    if (step > 0)
        setStageLeader (stage, true);
    for (int start = 0; start < count; start += (step > 0 ? step : count))
    {
        const int n = step > 0 ? std::min (step, count - start) : count;
        // Asked again for each piece, so the rest of a sub-block can take the pair path as soon as
        // a fade ends.
        if (nch == 2 && bothSettled (stage))
        {
            for (auto& lane : lanes[(size_t) stage])
                lane.flags.touched = true;
            processPair (stage, channels[0] + start, channels[1] + start, n);
            continue;
        }
        for (int ch = 0; ch < nch; ++ch)
        {
            auto& lane = lanes[(size_t) stage][(size_t) ch];
            float* data[1] { channels[ch] + start };
            const float* dry[1] { stageDry[(size_t) ch].data() + start };
            crossfadeLane (
                lane.flags, lane.position, isActive (stage, ch), keepRunning[(size_t) stage],
                stage == fetStage ? &warmup[(size_t) ch] : nullptr, data, dry, 1, n,
                [&] { processStage (stage, ch, data[0], n); }, [&] { resetStage (stage, ch); });
        }
    }
    if (step > 0)
        setStageLeader (stage, false);
}

// Both channels' instances of an equaliser stage switched in, running and not fading: nothing
// but their processing is left to do.
KORVEL_ENGINE_TEMPLATE
bool KORVEL_ENGINE::bothSettled (int stage) const noexcept
{
    // The compressor keeps its own path: processPair() has no case for it.
    if (stage == fetStage)
        return false;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& lane = lanes[(size_t) stage][(size_t) ch];
        if (! (lane.flags.running && lane.position >= 1.0 && isActive (stage, ch)))
            return false;
    }
    return true;
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::processPair (int stage, float* first, float* second, int count) noexcept
{
    switch (stage)
    {
        case 0: processStagePair (filters[0], filters[1], first, second, count); break;
        case 1: processStagePair (shelves[0], shelves[1], first, second, count); break;
        case 2: processStagePair (mids[0], mids[1], first, second, count); break;
        default: break;
    }
}

KORVEL_ENGINE_TEMPLATE
int KORVEL_ENGINE::stageFollowStep (int stage) const noexcept
{
    switch (stage)
    {
        case 0: return followStep (filters[0]);
        case 1: return followStep (shelves[0]);
        case 2: return followStep (mids[0]);
        default: return 0;
    }
}

// Channel 1's stage follows channel 0's only while both run in step inside runStage.
KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::setStageLeader (int stage, bool follow) noexcept
{
    switch (stage)
    {
        case 0: followDesigns (filters[1], follow ? &filters[0] : nullptr); break;
        case 1: followDesigns (shelves[1], follow ? &shelves[0] : nullptr); break;
        case 2: followDesigns (mids[1], follow ? &mids[0] : nullptr); break;
        default: break;
    }
}

// One stage instance against its latency-aligned dry copy: switched in or out with a 50 ms crossfade,
// a compressor first passing its warm-up dry, and an inactive instance kept running when asked.
KORVEL_ENGINE_TEMPLATE
template <class Process, class Reset>
void KORVEL_ENGINE::crossfadeLane (LaneFlags& flags, double& position, bool active, bool keepRun, int* warm,
                                   float* const* channels, const float* const* dry, int nch, int count,
                                   Process process, Reset reset) noexcept
{
    if (active || position > 0.0)
    {
        flags.touched = true;
        // A stopped instance starts from a reset. Warm-up is set only from a position of 0; a unit
        // restarted with its fade already open goes on without one.
        if (active && ! flags.running)
        {
            reset();
            flags.running = true;
            if (warm != nullptr && position <= 0.0)
                *warm = warmupLength();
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
            // One step per sample, clamped at the ends. At q = 0.25 a dry 0.4 and a processed 0.8
            // give 0.3 + 0.2 = 0.5.
            q = active ? std::min (1.0, q + step50) : std::max (0.0, q - step50);
            for (int ch = 0; ch < nch; ++ch)
                channels[ch][i] = (float) ((double) dry[ch][i] * (1.0 - q) + (double) channels[ch][i] * q);
        }
        position = q;
        return;
    }

    // Processing goes on although its result is overwritten with the dry copy afterwards, so the
    // instance's state follows the signal and a later switch-in needs no reset.
    if (keepRun || flags.touched)
    {
        process();
        flags.running = true;
        if (warm != nullptr)
            *warm = std::max (0, *warm - count);
    }
    else
    {
        // Left idle, the instance must be reset at its next switch-in.
        flags.running = false;
    }
    for (int ch = 0; ch < nch; ++ch)
        std::copy (dry[ch], dry[ch] + count, channels[ch]);
}

#undef KORVEL_ENGINE_TEMPLATE
#undef KORVEL_ENGINE

} // namespace korvel
