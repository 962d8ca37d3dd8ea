#pragma once

#include "core/engine/AppliedRouting.h"
#include "core/engine/RestGains.h"
#include "core/engine/StageBank.h"
#include "core/engine/StageLane.h"
#include "core/engine/StageSettings.h"
#include "core/engine/output/OutputStage.h"
#include "core/parameters/EngineSettings.h"
#include "dsp/DelayLine.h"
#include "dsp/InputGuard.h"
#include "dsp/SampleRate.h"
#include "fet/key/KeyInput.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvel
{

// One complete processing path: routing, four stages in a switchable order with click-free
// switching, and the output stage. The stage types are parameters so tests can run marker stages.
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
class DspEngineT
{
public:
    using Bank = StageBank<FilterStage, ShelfStage, MidStage, FetStage>;

    DspEngineT() = default;

    // The pending settings; the processor writes them once per host block.
    EngineSettings settings;

    void prepare (double sampleRate, int numChannels);
    // Takes effect at the next process() call, which starts from a fresh state.
    void reset() noexcept;
    // Processes min(numChannels, prepared channels) channels in place.
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    // The analyzer asks for the compressor-stage input of the current host block.
    void setCapture (float* first, float* second) noexcept { capture = { first, second }; }
    // The host's key input for the next process() call: a null first line for none, a null
    // second one for a mono key. Read only, never written.
    void setKey (const float* first, const float* second) noexcept { key = { first, second }; }
    bool keyGiven() const noexcept { return key.given(); }
    // What the stages before the compressor delay the main signal by, and so the key.
    int keyDelay() const noexcept { return applied.fetFirst ? 0 : latencies[stage::filters] + latencies[stage::shelves] + latencies[stage::mids]; }

    int getLatency() const noexcept;
    double getStagePosition (int stageIndex, int channel) const noexcept { return lanes[(size_t) stageIndex][(size_t) channel].position; }
    int getNumChannels() const noexcept { return channelCount; }
    int32_t getAppliedMode() const noexcept { return applied.mode; }
    double fetGainReductionDb (int unit) const noexcept { return stages.fets[(size_t) unit].gainReductionDb(); }
    LoudnessMatch& getLoudnessMatch() noexcept { return loudness; }
    const LoudnessMatch& getLoudnessMatch() const noexcept { return loudness; }

    // Every byte of state that decides the next block, for the settledness check: the stages (the
    // compressor units list theirs, leaving out scratch), the applied routing, the lanes with
    // their delay lines, the output stage and the loudness match without its sample count (see
    // skipSilentBlock()). What prepare() fixes and the per-block scratch are left out, as a silent
    // block cannot change them, and so are the pending settings: they follow from the parameters,
    // which the caller compares before it skips, and a copied record need not keep its padding.
    template <class Region>
    void visitState (Region& region) const;

    // Stands in for process() on a block of silence that the caller skips because the state is
    // settled: advances what still moves then as process() would, the delay lines' positions and
    // the loudness match's sample count.
    void skipSilentBlock (int numChannels, int numSamples) noexcept;

    // Stage instances, exposed for read-outs and tests.
    Bank stages;

private:
    // In Stereo set L/M drives both channels.
    int recordIndex (int channel) const noexcept { return applied.stereo() ? 0 : channel; }
    const ChannelParams& recordFor (int channel) const noexcept;
    bool isActive (int stageIndex, int channel) const noexcept;
    bool stereoFetPath (int numChannels) const noexcept;
    OutputContext outputContext (bool allStagesOut) const noexcept;

    void handSettings (int numChannels) noexcept;
    void resetState() noexcept;
    void applyRoutingChange (int numChannels) noexcept;
    int settleLength (int numChannels) const noexcept;

    void resetStage (int stageIndex, int channel) noexcept;
    void processStage (int stageIndex, int channel, float* data, int count, KeyInput subKey) noexcept;
    KeyInput alignKey (int numChannels, int count, int offset) noexcept;
    void runStage (int stageIndex, float* const* channels, int numChannels, int count, int offset, KeyInput subKey) noexcept;
    void runFetsOnSilence (int numChannels, int count) noexcept;
    void runStereoFet (float* const* channels, int numChannels, int count, KeyInput subKey) noexcept;
    bool bothSettled (int stageIndex) const noexcept;
    void processSubBlock (float* const* channels, int numChannels, int count, int offset) noexcept;

    // Fixed by prepare().
    int channelCount = 2;
    LaneTiming timing = LaneTiming::forRate (defaultSampleRate);
    int routingHoldLength = routingHoldFor (defaultSampleRate);
    std::array<int, stage::count> latencies {};
    // An inactive compressor stops; the equaliser stages keep their designs running.
    static constexpr std::array<bool, stage::count> keepRunning { true, true, true, false };

    AppliedRouting applied;
    std::array<std::array<StageLane, 2>, stage::count> lanes {};
    LaneFlags stereoFet; // the linked unit's; its crossfade position is channel 0's
    std::array<int, 3> warmup {};
    OutputStage output;
    LoudnessMatch loudness;
    bool reapply = true;
    // The key at the main signal's place before the compressor; fed whenever a key is given.
    std::array<DelayLine, 2> keyLines;

    // Per-block scratch.
    KeyInput key;
    std::array<std::array<float, maxSubBlock>, 2> keyInput {};
    std::array<std::array<float, maxSubBlock>, 2> keyAligned {};
    std::array<std::array<float, maxSubBlock>, 2> inputCopy {};
    // One stage's delayed input; the next stage overwrites it, so it is valid only inside
    // runStage().
    std::array<std::array<float, maxSubBlock>, 2> stageDry {};
    // Null entries switch capturing off. The pointers stay in use until the next setCapture(), so
    // each buffer must live that long and hold a whole host block.
    std::array<float*, 2> capture {};
};

// Preparation, reset and routing.

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
int DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::getLatency() const noexcept
{
    int total = 0;
    for (int samples : latencies)
        total += samples;
    return total;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::prepare (double fs, int numChannels)
{
    channelCount = std::clamp (numChannels, 1, 2);
    timing = LaneTiming::forRate (fs);
    routingHoldLength = routingHoldFor (fs);

    applied.takeRouting (settings);
    handSettings (channelCount);
    stages.forEachEqualiser ([&] (auto& pair) {
        for (int ch = 0; ch < channelCount; ++ch)
            pair[(size_t) ch].prepare (fs);
    });
    for (auto& unit : stages.fets)
        unit.prepare (fs);

    latencies = stages.latencies();
    for (int s = 0; s < stage::count; ++s)
        for (auto& lane : lanes[(size_t) s])
            lane.dry.setDelay (latencies[(size_t) s]);
    for (auto& line : keyLines)
        line.setDelay (latencies[stage::filters] + latencies[stage::shelves] + latencies[stage::mids]);

    output.prepare (fs, getLatency());
    loudness.prepare (fs);
    resetState();
    reapply = true;
}

// The state is rebuilt at the start of the next block, from the settings that block brings: doing
// it here as well would double the reset block's work (the compressor's clears, the designs) for
// the same result.
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::reset() noexcept
{
    reapply = true;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::resetState() noexcept
{
    applied.takeRouting (settings);
    applied.takeLevels (settings);

    handSettings (channelCount);
    stages.forEachEqualiser ([&] (auto& pair) {
        for (int ch = 0; ch < channelCount; ++ch)
            pair[(size_t) ch].reset();
    });
    for (auto& unit : stages.fets)
        unit.reset();

    for (int s = 0; s < stage::count; ++s)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& lane = lanes[(size_t) s][(size_t) ch];
            const bool active = ch < channelCount && isActive (s, ch);
            lane.position = active ? 1.0 : 0.0;
            lane.flags.running = active;
            lane.dry.clear();
        }
    stereoFet.running = isActive (stage::fet, 0);
    warmup = {};
    for (auto& line : keyLines)
        line.clear();

    loudness.clearFilterStates();
    loudness.clearAccumulators();
    const double matchGain = settings.match && loudness.hasLearnedValue()
        ? OutputStage::gainFromDb (loudness.matchDb())
        : 1.0;
    output.reset (settings.bypass, applied.outputDb, matchGain);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
const ChannelParams& DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::recordFor (int channel) const noexcept
{
    return settings.channels[(size_t) recordIndex (channel)];
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
bool DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::isActive (int stageIndex, int channel) const noexcept
{
    if (settings.bypass)
        return false;
    if (applied.soloSection >= 0 && applied.soloSection < stage::count)
        return stageIndex == applied.soloSection;
    return recordFor (channel).sectionOn (stageIndex);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
bool DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::stereoFetPath (int numChannels) const noexcept
{
    return applied.stereo() || numChannels < 2;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
OutputContext DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::outputContext (bool allStagesOut) const noexcept
{
    OutputContext context;
    context.bypass = settings.bypass;
    context.matchOn = settings.match;
    context.delta = applied.delta;
    context.listen = applied.listen;
    context.routingChangePending = applied.routingDiffers (settings);
    context.allStagesOut = allStagesOut;
    return context;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::handSettings (int numChannels) noexcept
{
    const bool rest = settings.restAllowed;
    const std::array<std::array<double, stage::count>, 2> after { gainAfterStagesDb (settings.channels[0], applied.fetFirst, applied.outputDb),
                                                                  gainAfterStagesDb (settings.channels[1], applied.fetFirst, applied.outputDb) };
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const int set = recordIndex (ch);
        const auto& p = settings.channels[(size_t) set];
        stages.forEachEqualiser ([&] (auto& pair) { applyStageSettings (pair[(size_t) ch], p); });
        applyRestSettings (stages.filters[(size_t) ch], rest, after[(size_t) set][stage::filters]);
        applyRestSettings (stages.shelves[(size_t) ch], rest, after[(size_t) set][stage::shelves]);
        applyRestSettings (stages.mids[(size_t) ch], rest, after[(size_t) set][stage::mids]);
    }
    // Units 0 and 1 are the sets' own, unit 2 the linked pair's, which set L/M drives.
    for (int unit = 0; unit < 3; ++unit)
    {
        const size_t set = unit == 1 ? 1 : 0;
        applyFetSettings (stages.fets[(size_t) unit], settings.channels[set], key.given());
        applyRestSettings (stages.fets[(size_t) unit], rest, after[set][stage::fet]);
    }
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
int DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::settleLength (int numChannels) const noexcept
{
    double longest = 0.0;
    for (int s = 0; s < stage::count; ++s)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& lane = lanes[(size_t) s][(size_t) ch];
            const bool active = isActive (s, ch);
            double length = std::abs ((active ? 1.0 : 0.0) - lane.position) / timing.step;
            if (s == stage::fet)
            {
                const bool stereo = stereoFetPath (numChannels);
                const int unit = stereo ? Bank::stereoFetUnit : ch;
                const bool running = stereo ? stereoFet.running : lane.flags.running;
                length += (active && ! running && lane.position <= 0.0) ? timing.warmup : warmup[(size_t) unit];
            }
            longest = std::max (longest, length);
        }
    const int samples = (int) std::ceil (longest - 1e-9);
    return std::max (samples, output.outputRampRemaining());
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::applyRoutingChange (int numChannels) noexcept
{
    int hold = 0;
    if (settings.mode != applied.mode)
    {
        for (auto& lane : lanes[stage::fet])
            lane.flags.running = false;
        stereoFet.running = false;
        hold = routingHoldLength;
    }
    else if (settings.fetFirst != applied.fetFirst)
    {
        hold = routingHoldLength;
    }
    const bool deltaChanged = settings.delta != applied.delta;

    applied.takeRouting (settings);
    applied.takeLevels (settings);
    output.setOutputDb (applied.outputDb);

    if (deltaChanged)
        hold = std::max (hold, settleLength (numChannels));
    output.extendHold (hold);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::resetStage (int stageIndex, int channel) noexcept
{
    if (stageIndex == stage::fet)
        stages.fets[(size_t) channel].reset();
    else
        stages.visitEqualiser (stageIndex, [&] (auto& pair) { pair[(size_t) channel].reset(); });
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::processStage (int stageIndex, int channel, float* data, int count, KeyInput subKey) noexcept
{
    if (stageIndex == stage::fet)
        processFetUnit (stages.fets[(size_t) channel], data, nullptr, count, subKey.only (channel));
    else
        stages.visitEqualiser (stageIndex, [&] (auto& pair) { pair[(size_t) channel].process (data, count); });
}

// The settledness check.

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
template <class Region>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::visitState (Region& region) const
{
    stages.visitState (region);
    applied.visitState (region);
    for (const auto& stageLanes : lanes)
        for (const auto& lane : stageLanes)
            lane.visitState (region);
    region (&stereoFet, sizeof (stereoFet));
    region (&warmup, sizeof (warmup));
    for (const auto& line : keyLines)
        line.visitState (region);
    output.visitState (region);
    loudness.visitState (region);
    region (&reapply, sizeof (reapply));
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::skipSilentBlock (int numChannels, int numSamples) noexcept
{
    const int nch = std::min (std::max (numChannels, 0), channelCount);
    if (nch <= 0)
        return;
    const bool measuring = output.measures (outputContext (false));
    for (int offset = 0; offset < numSamples; offset += maxSubBlock)
    {
        const int count = std::min (maxSubBlock, numSamples - offset);
        runFetsOnSilence (nch, count);
        for (auto& stageLanes : lanes)
            for (int ch = 0; ch < nch; ++ch)
                stageLanes[(size_t) ch].dry.skipSilence (count);
        for (auto& line : keyLines)
            line.skipSilence (count);
        output.skipSilence (nch, count);
        if (measuring)
            loudness.finishBlock (count);
    }
}

// The compressor units that process() would run on a silent block, run the same way: a resting
// unit's slow control voltage goes on moving (FetChannelModel), which its listing leaves out.
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::runFetsOnSilence (int nch, int count) noexcept
{
    const auto runs = [] (const LaneFlags& flags, double position, bool active) {
        return laneRuns (flags, position, active, keepRunning[stage::fet]);
    };
    for (auto& line : stageDry)
        std::fill (line.begin(), line.begin() + count, 0.0f);
    if (stereoFetPath (nch))
    {
        if (runs (stereoFet, lanes[stage::fet][0].position, isActive (stage::fet, 0)))
            runOnSilence (stages.fets[Bank::stereoFetUnit], count, nch < 2, stageDry[0].data(), stageDry[1].data());
        return;
    }
    for (int ch = 0; ch < nch; ++ch)
    {
        const auto& lane = lanes[stage::fet][(size_t) ch];
        if (runs (lane.flags, lane.position, isActive (stage::fet, ch)))
            runOnSilence (stages.fets[(size_t) ch], count, true, stageDry[(size_t) ch].data(), nullptr);
    }
}

// Block processing and the stage runner.

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int nch = std::min (std::max (numChannels, 0), channelCount);
    if (nch <= 0)
        return;
    // A call with no samples does nothing, so a pending reset stays pending.
    for (int offset = 0; offset < numSamples; offset += maxSubBlock)
    {
        const int count = std::min (maxSubBlock, numSamples - offset);
        float* block[2] { channels[0] + offset, channels[nch > 1 ? 1 : 0] + offset };
        processSubBlock (block, nch, count, offset);
    }
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::processSubBlock (float* const* channels, int nch, int count, int offset) noexcept
{
    if (reapply)
    {
        resetState();
        reapply = false;
    }

    if (output.isSilent() && applied.routingDiffers (settings))
        applyRoutingChange (nch);
    if (settings.delta == applied.delta)
        applied.takeLevels (settings);

    for (int ch = 0; ch < nch; ++ch)
        std::copy (channels[ch], channels[ch] + count, inputCopy[(size_t) ch].data());

    const bool midSide = applied.midSide() && nch == 2;
    if (midSide)
        for (int i = 0; i < count; ++i)
        {
            const float l = channels[0][i], r = channels[1][i];
            channels[0][i] = (l + r) * 0.5f;
            channels[1][i] = (l - r) * 0.5f;
        }

    handSettings (nch);
    const KeyInput subKey = alignKey (nch, count, offset);

    for (int s : stage::order (applied.fetFirst))
        runStage (s, channels, nch, count, offset, subKey);

    if (midSide)
        for (int i = 0; i < count; ++i)
        {
            const float m = channels[0][i], s = channels[1][i];
            channels[0][i] = m + s;
            channels[1][i] = m - s;
        }

    output.setOutputDb (applied.outputDb);

    bool allOut = true;
    for (const auto& stageLanes : lanes)
        for (int ch = 0; ch < nch; ++ch)
            allOut = allOut && stageLanes[(size_t) ch].position <= 0.0;

    const float* dry[2] { inputCopy[0].data(), inputCopy[1].data() };
    output.process (channels, dry, nch, count, outputContext (allOut), loudness);
}

// The key of one sub-block as the compressor hears it: guarded as the main input is, delayed by
// the stages before the compressor, and in Mid/Side encoded as the main signal is (a mono main
// hears a stereo key's mix). The lines run
// with FET First too, so that they hold the key's history when the order changes back.
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
KeyInput DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::alignKey (int nch, int count, int offset) noexcept
{
    if (! key.given())
        return {};
    const int lines = key.second != nullptr ? 2 : 1;
    const bool delayed = keyDelay() > 0;
    for (int k = 0; k < lines; ++k)
    {
        const float* in = key.channel (k) + offset;
        float* guarded = keyInput[(size_t) k].data();
        for (int i = 0; i < count; ++i)
            guarded[i] = (float) guardedInput (in[i]);
        keyLines[(size_t) k].process (guarded, keyAligned[(size_t) k].data(), count);
    }
    auto& heard = delayed ? keyAligned : keyInput;
    if (lines == 2 && nch == 1)
    {
        for (int i = 0; i < count; ++i)
            heard[0][(size_t) i] = (heard[0][(size_t) i] + heard[1][(size_t) i]) * 0.5f;
        return { heard[0].data(), nullptr };
    }
    if (lines == 2 && nch == 2 && applied.midSide())
        for (int i = 0; i < count; ++i)
        {
            const float l = heard[0][(size_t) i], r = heard[1][(size_t) i];
            heard[0][(size_t) i] = (l + r) * 0.5f;
            heard[1][(size_t) i] = (l - r) * 0.5f;
        }
    return { heard[0].data(), lines == 2 ? heard[1].data() : nullptr };
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::runStage (int stageIndex, float* const* channels, int nch, int count, int offset, KeyInput subKey) noexcept
{
    if (stageIndex == stage::fet)
        for (int ch = 0; ch < nch; ++ch)
            if (float* target = capture[(size_t) ch])
                std::copy (channels[ch], channels[ch] + count, target + offset);

    for (int ch = 0; ch < nch; ++ch)
        lanes[(size_t) stageIndex][(size_t) ch].dry.process (channels[ch], stageDry[(size_t) ch].data(), count);

    if (stageIndex == stage::fet && stereoFetPath (nch))
    {
        runStereoFet (channels, nch, count, subKey);
        return;
    }

    // With two channels the equaliser stages alternate between the channels one control block at a
    // time, so that the second channel finds the first one's design of the same tick and takes it
    // when its inputs are identical (always so in Stereo mode).
    const bool equaliser = stageIndex != stage::fet;
    const int step = nch > 1 && equaliser ? stages.visitEqualiser (stageIndex, [] (auto& pair) { return followStep (pair[0]); }) : 0;
    const int firstStep = step > 0 ? stages.visitEqualiser (stageIndex, [] (auto& pair) { return followFirstStep (pair[0]); }) : 0;
    const auto follow = [&] (bool on) {
        stages.visitEqualiser (stageIndex, [on] (auto& pair) { followDesigns (pair[1], on ? &pair[0] : nullptr); });
    };
    if (step > 0)
        follow (true);
    for (int start = 0, n = 0; start < count; start += n)
    {
        n = step > 0 ? std::min (start == 0 ? firstStep : step, count - start) : count;
        if (nch == 2 && bothSettled (stageIndex))
        {
            for (auto& lane : lanes[(size_t) stageIndex])
                lane.flags.touched = true;
            stages.visitEqualiser (stageIndex, [&] (auto& pair) { processStagePair (pair[0], pair[1], channels[0] + start, channels[1] + start, n); });
            continue;
        }
        for (int ch = 0; ch < nch; ++ch)
        {
            auto& lane = lanes[(size_t) stageIndex][(size_t) ch];
            float* data[1] { channels[ch] + start };
            const float* dry[1] { stageDry[(size_t) ch].data() + start };
            crossfadeLane (
                timing, lane.flags, lane.position, isActive (stageIndex, ch), keepRunning[(size_t) stageIndex],
                equaliser ? nullptr : &warmup[(size_t) ch], data, dry, 1, n,
                [&] { processStage (stageIndex, ch, data[0], n, subKey.from (start)); }, [&] { resetStage (stageIndex, ch); });
        }
    }
    if (step > 0)
        follow (false);
}

// The linked unit runs both channels with channel 0's activity, warm-up and crossfade.
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::runStereoFet (float* const* channels, int nch, int count, KeyInput subKey) noexcept
{
    auto& unit = stages.fets[Bank::stereoFetUnit];
    auto& lanePair = lanes[stage::fet];
    float* second = nch > 1 ? channels[1] : nullptr;
    const float* dry[2] { stageDry[0].data(), stageDry[1].data() };
    crossfadeLane (
        timing, stereoFet, lanePair[0].position, isActive (stage::fet, 0), keepRunning[stage::fet],
        &warmup[Bank::stereoFetUnit], channels, dry, nch, count,
        [&] { processFetUnit (unit, channels[0], second, count, subKey); }, [&] { unit.reset(); });
    lanePair[1].position = lanePair[0].position;
}

// Both channels' instances of an equaliser stage switched in, running and not fading: nothing
// but their processing is left to do.
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
bool DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::bothSettled (int stageIndex) const noexcept
{
    if (stageIndex == stage::fet)
        return false;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& lane = lanes[(size_t) stageIndex][(size_t) ch];
        if (! (lane.flags.running && lane.position >= 1.0 && isActive (stageIndex, ch)))
            return false;
    }
    return true;
}

} // namespace korvel
