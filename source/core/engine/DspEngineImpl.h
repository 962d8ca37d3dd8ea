/*
 * Prepares, resets and reroutes the engine, and forwards single-stage calls to the right instance.
 * Requests sit in settings, while current holds the routing in force; recordFor() and isActive()
 * read current, so it must be updated before they are asked. Preparing hands settings to the
 * stages, sets the dry delays and rebuilds the state, while reset() only marks that rebuild as
 * due. A routing change is applied while the output is silent and can extend that silence until
 * the new path has settled.
 */
#pragma once
// Member definitions of DspEngineT; included by DspEngine.h only.

#include <algorithm>
#include <cmath>

namespace korvel
{

// Shorthand for the definitions down to the end of DspEngineRunner.h, which uses both macros and
// then undefines them.
#define KORVEL_ENGINE_TEMPLATE template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
#define KORVEL_ENGINE DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::prepare (double fs, int numChannels)
{
    sampleRate = fs;
    channelCount = std::clamp (numChannels, 1, 2);
    // One crossfade step per sample: at 48000 Hz the fade takes 0.05 * 48000 = 2400 samples, and
    // the inner max keeps the divisor at 1 or more for tiny rates.
    step50 = 1.0 / std::max (1.0, 0.05 * fs);
    routingHoldLength = 3 * std::max (1, (int) std::lround (0.01 * fs));

    // handSettings() picks each channel's record by current.mode, so the routing has to be in
    // force before it runs.
    current.mode = settings.mode;
    current.listen = settings.listen;
    current.fetFirst = settings.fetFirst;
    current.delta = settings.delta;

    handSettings (channelCount);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        filters[(size_t) ch].prepare (fs);
        shelves[(size_t) ch].prepare (fs);
        mids[(size_t) ch].prepare (fs);
    }
    for (auto& unit : fets)
        unit.prepare (fs);

    latencies = { stageLatency (filters[0]), stageLatency (shelves[0]), stageLatency (mids[0]),
                  stageLatency (fets[2]) };
    for (int s = 0; s < numStages; ++s)
        for (auto& lane : lanes[(size_t) s])
            lane.dry.setDelay (latencies[(size_t) s]);

    output.prepare (fs, getLatency());
    loudness.prepare (fs);
    resetState();
    reapply = true;
}

// The state is rebuilt at the start of the next block, from the settings that block brings: doing
// it here as well would double the reset block's work (the compressor's clears, the designs) for
// the same result.
KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::reset() noexcept
{
    reapply = true;
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::resetState() noexcept
{
    // isActive() and recordFor() read current further down, so it is brought up to date first.
    applyPendingRouting();
    current.soloSection = settings.soloSection;
    current.outputDb = settings.outputDb;

    handSettings (channelCount);
    for (int ch = 0; ch < channelCount; ++ch)
    {
        filters[(size_t) ch].reset();
        shelves[(size_t) ch].reset();
        mids[(size_t) ch].reset();
    }
    for (auto& unit : fets)
        unit.reset();

    for (int s = 0; s < numStages; ++s)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& lane = lanes[(size_t) s][(size_t) ch];
            // A reset puts every lane at the end of its fade, fully in or fully out, so no
            // crossfade follows it. A channel that was not prepared stays out.
            const bool active = ch < channelCount && isActive (s, ch);
            lane.position = active ? 1.0 : 0.0;
            lane.flags.running = active;
            lane.dry.clear();
        }
    stereoFet.running = isActive (fetStage, 0);
    warmup = {};

    loudness.clearFilterStates();
    loudness.clearAccumulators();
    // A learned match value applies at once after a reset; without one, or with match off, the
    // gain starts at 1.
    const double matchGain = settings.match && loudness.hasLearnedValue()
        ? OutputStage::gainFromDb (loudness.matchDb())
        : 1.0;
    output.reset (settings.bypass, current.outputDb, matchGain);
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::applyPendingRouting() noexcept
{
    current.mode = settings.mode;
    current.listen = settings.listen;
    current.fetFirst = settings.fetFirst;
    current.delta = settings.delta;
}

KORVEL_ENGINE_TEMPLATE
const ChannelParams& KORVEL_ENGINE::recordFor (int channel) const noexcept
{
    return current.mode == (int32_t) RoutingMode::stereo ? settings.channels[0]
                                                         : settings.channels[(size_t) channel];
}

KORVEL_ENGINE_TEMPLATE
bool KORVEL_ENGINE::isActive (int stage, int channel) const noexcept
{
    // Bypass wins over solo, and solo wins over the section switches.
    if (settings.bypass)
        return false;
    if (current.soloSection >= 0 && current.soloSection < numStages)
        return stage == current.soloSection;
    return recordFor (channel).sectionOn (stage);
}

KORVEL_ENGINE_TEMPLATE
bool KORVEL_ENGINE::stereoFetPath (int numChannels) const noexcept
{
    return current.mode == (int32_t) RoutingMode::stereo || numChannels < 2;
}

KORVEL_ENGINE_TEMPLATE
bool KORVEL_ENGINE::routingChangePending() const noexcept
{
    return settings.mode != current.mode || settings.listen != current.listen
        || settings.fetFirst != current.fetFirst || settings.delta != current.delta;
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::handSettings (int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto& p = recordFor (ch);
        applyStageSettings (filters[(size_t) ch], p);
        applyStageSettings (shelves[(size_t) ch], p);
        applyStageSettings (mids[(size_t) ch], p);
    }
    applyFetSettings (fets[0], settings.channels[0]);
    applyFetSettings (fets[1], settings.channels[1]);
    applyFetSettings (fets[2], settings.channels[0]);
}

KORVEL_ENGINE_TEMPLATE
int KORVEL_ENGINE::warmupLength() const noexcept
{
    return std::max (0, (int) std::lround (0.03 * sampleRate));
}

KORVEL_ENGINE_TEMPLATE
int KORVEL_ENGINE::settleLength (int numChannels) const noexcept
{
    double longest = 0.0;
    for (int s = 0; s < numStages; ++s)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& lane = lanes[(size_t) s][(size_t) ch];
            const bool active = isActive (s, ch);
            // Samples left in this fade: an active lane at 0.25 with a step of 1/2400 needs 0.75 *
            // 2400 = 1800.
            double length = std::abs ((active ? 1.0 : 0.0) - lane.position) / step50;
            if (s == fetStage)
            {
                const bool stereo = stereoFetPath (numChannels);
                const int unit = stereo ? 2 : ch;
                const bool running = stereo ? stereoFet.running : lane.flags.running;
                length += (active && ! running && lane.position <= 0.0) ? warmupLength()
                                                                        : warmup[(size_t) unit];
            }
            longest = std::max (longest, length);
        }
    // The small subtraction stops rounding noise such as 1800.0000000001 from becoming 1801.
    const int samples = (int) std::ceil (longest - 1e-9);
    return std::max (samples, output.outputRampRemaining());
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::applyRoutingChange (int numChannels) noexcept
{
    int hold = 0;
    // Clearing the running flags makes crossfadeLane() reset a compressor unit the next time it is
    // active, so the newly chosen unit starts without old state.
    if (settings.mode != current.mode)
    {
        for (auto& lane : lanes[fetStage])
            lane.flags.running = false;
        stereoFet.running = false;
        hold = routingHoldLength;
    }
    else if (settings.fetFirst != current.fetFirst)
    {
        hold = routingHoldLength;
    }
    // Compared before applyPendingRouting(), which makes the two values equal.
    const bool deltaChanged = settings.delta != current.delta;

    applyPendingRouting();
    current.soloSection = settings.soloSection;
    current.outputDb = settings.outputDb;
    output.setOutputDb (current.outputDb);

    // Asked only after the new routing and solo are in force, because settleLength() measures
    // against the targets they set.
    if (deltaChanged)
        hold = std::max (hold, settleLength (numChannels));
    output.extendHold (hold);
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::resetStage (int stage, int channel) noexcept
{
    switch (stage)
    {
        case 0: filters[(size_t) channel].reset(); break;
        case 1: shelves[(size_t) channel].reset(); break;
        case 2: mids[(size_t) channel].reset(); break;
        // Only units 0 and 1 are reached here, since channel is 0 or 1; runStage() drives unit 2
        // directly.
        default: fets[(size_t) channel].reset(); break;
    }
}

KORVEL_ENGINE_TEMPLATE
void KORVEL_ENGINE::processStage (int stage, int channel, float* data, int count) noexcept
{
    switch (stage)
    {
        case 0: filters[(size_t) channel].process (data, count); break;
        case 1: shelves[(size_t) channel].process (data, count); break;
        case 2: mids[(size_t) channel].process (data, count); break;
        default: fets[(size_t) channel].process (data, nullptr, count); break;
    }
}

} // namespace korvel

#include "core/engine/DspEngineRunner.h"
