#pragma once

#include "core/engine/StageSettings.h"
#include "core/engine/StageTraits.h"
#include "core/engine/output/OutputStage.h"
#include "core/parameters/EngineSettings.h"
#include "dsp/idle/StateRegions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace korvel
{

// One complete processing path: routing, four stages in a switchable order with click-free
// switching, and the output stage. The stage types are parameters so tests can run marker stages.
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
class DspEngineT
{
public:
    static constexpr int numStages = 4;
    static constexpr int fetStage = 3;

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

    int getLatency() const noexcept { return latencies[0] + latencies[1] + latencies[2] + latencies[3]; }
    double getStagePosition (int stage, int channel) const noexcept { return lanes[(size_t) stage][(size_t) channel].position; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return channelCount; }
    int32_t getAppliedMode() const noexcept { return current.mode; }
    double fetGainReductionDb (int unit) const noexcept { return fets[(size_t) unit].gainReductionDb(); }
    LoudnessMatch& getLoudnessMatch() noexcept { return loudness; }
    const LoudnessMatch& getLoudnessMatch() const noexcept { return loudness; }

    // Every byte of state that decides the next block, for the settledness check: the engine with
    // its stages (the compressor units list theirs, leaving out scratch), the delay lines, and the
    // loudness match without its sample count (see skipSilentBlock()).
    template <class Region>
    void visitState (Region& region) const;

    // Stands in for process() on a block of silence that the caller skips because the state is
    // settled: advances what still moves then as process() would, the delay lines' positions and
    // the loudness match's sample count.
    void skipSilentBlock (int numChannels, int numSamples) noexcept;

    // Stage instances, exposed for read-outs and tests.
    std::array<FilterStage, 2> filters {};
    std::array<ShelfStage, 2> shelves {};
    std::array<MidStage, 2> mids {};
    std::array<FetStage, 3> fets {}; // unit 0 L/M, unit 1 R/S, unit 2 both channels

private:
    // Whether a stage instance has been processing, and whether it ever was switched in.
    struct LaneFlags
    {
        bool running = false;
        bool touched = false;
    };

    struct Lane
    {
        double position = 0.0;
        LaneFlags flags;
        DelayLine dry;
    };

    struct Applied
    {
        int32_t mode = 0;
        int32_t listen = 0;
        bool fetFirst = false;
        bool delta = false;
        int32_t soloSection = -1;
        double outputDb = 0.0;
    };

    const ChannelParams& recordFor (int channel) const noexcept;
    bool isActive (int stage, int channel) const noexcept;
    bool stereoFetPath (int numChannels) const noexcept;
    bool routingChangePending() const noexcept;

    void applyPendingRouting() noexcept;
    void handSettings (int numChannels) noexcept;
    void resetState() noexcept;
    void applyRoutingChange (int numChannels) noexcept;
    int settleLength (int numChannels) const noexcept;
    int warmupLength() const noexcept;

    void resetStage (int stage, int channel) noexcept;
    void processStage (int stage, int channel, float* data, int count) noexcept;
    void runStage (int stage, float* const* channels, int numChannels, int count, int offset) noexcept;
    bool bothSettled (int stage) const noexcept;
    void processPair (int stage, float* first, float* second, int count) noexcept;
    int stageFollowStep (int stage) const noexcept;
    void setStageLeader (int stage, bool follow) noexcept;
    template <class Process, class Reset>
    void crossfadeLane (LaneFlags& flags, double& position, bool active, bool keepRun, int* warm,
                        float* const* channels, const float* const* dry, int numChannels, int count,
                        Process process, Reset reset) noexcept;
    void processSubBlock (float* const* channels, int numChannels, int count, int offset) noexcept;

    Applied current;
    double sampleRate = 48000.0;
    int channelCount = 2;
    double step50 = 1.0 / 2400.0;
    int routingHoldLength = 1440;

    std::array<bool, numStages> keepRunning { true, true, true, false };
    std::array<std::array<Lane, 2>, numStages> lanes {};
    LaneFlags stereoFet; // unit 2; its crossfade position is channel 0's
    std::array<int, 3> warmup {};
    std::array<int, numStages> latencies {};

    std::array<std::array<float, maxSubBlock>, 2> inputCopy {};
    std::array<std::array<float, maxSubBlock>, 2> stageDry {};
    std::array<float*, 2> capture {};

    OutputStage output;
    LoudnessMatch loudness;
    bool reapply = true;
};

// Preparation, reset and routing.

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::prepare (double fs, int numChannels)
{
    sampleRate = fs;
    channelCount = std::clamp (numChannels, 1, 2);
    step50 = 1.0 / std::max (1.0, 0.05 * fs);
    routingHoldLength = 3 * std::max (1, (int) std::lround (0.01 * fs));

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
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::reset() noexcept
{
    reapply = true;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::resetState() noexcept
{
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
            const bool active = ch < channelCount && isActive (s, ch);
            lane.position = active ? 1.0 : 0.0;
            lane.flags.running = active;
            lane.dry.clear();
        }
    stereoFet.running = isActive (fetStage, 0);
    warmup = {};

    loudness.clearFilterStates();
    loudness.clearAccumulators();
    const double matchGain = settings.match && loudness.hasLearnedValue()
        ? OutputStage::gainFromDb (loudness.matchDb())
        : 1.0;
    output.reset (settings.bypass, current.outputDb, matchGain);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::applyPendingRouting() noexcept
{
    current.mode = settings.mode;
    current.listen = settings.listen;
    current.fetFirst = settings.fetFirst;
    current.delta = settings.delta;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
const ChannelParams& DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::recordFor (int channel) const noexcept
{
    return current.mode == (int32_t) RoutingMode::stereo ? settings.channels[0]
                                                         : settings.channels[(size_t) channel];
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
bool DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::isActive (int stage, int channel) const noexcept
{
    if (settings.bypass)
        return false;
    if (current.soloSection >= 0 && current.soloSection < numStages)
        return stage == current.soloSection;
    return recordFor (channel).sectionOn (stage);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
bool DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::stereoFetPath (int numChannels) const noexcept
{
    return current.mode == (int32_t) RoutingMode::stereo || numChannels < 2;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
bool DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::routingChangePending() const noexcept
{
    return settings.mode != current.mode || settings.listen != current.listen
        || settings.fetFirst != current.fetFirst || settings.delta != current.delta;
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::handSettings (int numChannels) noexcept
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

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
int DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::warmupLength() const noexcept
{
    return std::max (0, (int) std::lround (0.03 * sampleRate));
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
int DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::settleLength (int numChannels) const noexcept
{
    double longest = 0.0;
    for (int s = 0; s < numStages; ++s)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& lane = lanes[(size_t) s][(size_t) ch];
            const bool active = isActive (s, ch);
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
    const int samples = (int) std::ceil (longest - 1e-9);
    return std::max (samples, output.outputRampRemaining());
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::applyRoutingChange (int numChannels) noexcept
{
    int hold = 0;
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
    const bool deltaChanged = settings.delta != current.delta;

    applyPendingRouting();
    current.soloSection = settings.soloSection;
    current.outputDb = settings.outputDb;
    output.setOutputDb (current.outputDb);

    if (deltaChanged)
        hold = std::max (hold, settleLength (numChannels));
    output.extendHold (hold);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::resetStage (int stage, int channel) noexcept
{
    switch (stage)
    {
        case 0: filters[(size_t) channel].reset(); break;
        case 1: shelves[(size_t) channel].reset(); break;
        case 2: mids[(size_t) channel].reset(); break;
        default: fets[(size_t) channel].reset(); break;
    }
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::processStage (int stage, int channel, float* data, int count) noexcept
{
    switch (stage)
    {
        case 0: filters[(size_t) channel].process (data, count); break;
        case 1: shelves[(size_t) channel].process (data, count); break;
        case 2: mids[(size_t) channel].process (data, count); break;
        default: fets[(size_t) channel].process (data, nullptr, count); break;
    }
}

// The settledness check.

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
template <class Region>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::visitState (Region& region) const
{
    using Bytes = const unsigned char*;
    const Bytes bounds[] { reinterpret_cast<Bytes> (this), reinterpret_cast<Bytes> (&fets),
                           reinterpret_cast<Bytes> (&fets + 1), reinterpret_cast<Bytes> (&lanes),
                           reinterpret_cast<Bytes> (&lanes + 1), reinterpret_cast<Bytes> (&output),
                           reinterpret_cast<Bytes> (&output + 1), reinterpret_cast<Bytes> (&loudness),
                           reinterpret_cast<Bytes> (&loudness + 1), reinterpret_cast<Bytes> (this + 1) };
    if (! std::is_sorted (std::begin (bounds), std::end (bounds)))
    {
        // Every byte, positions and the sample count included: never wrong, only slower to settle.
        region (this, sizeof (*this));
        for (const auto& unit : fets)
            visitStageState (unit, region);
        for (const auto& stageLanes : lanes)
            for (const auto& lane : stageLanes)
                lane.dry.visitState (region);
        output.visitState (region);
        return;
    }
    stateregions::between (region, bounds[0], bounds[1]);
    for (const auto& unit : fets)
        visitStageState (unit, region);
    stateregions::between (region, bounds[2], bounds[3]);
    for (const auto& stageLanes : lanes)
        for (const auto& lane : stageLanes)
        {
            stateregions::between (region, &lane, &lane.dry);
            lane.dry.visitState (region);
            stateregions::between (region, &lane.dry + 1, &lane + 1);
        }
    stateregions::between (region, bounds[4], bounds[5]);
    output.visitState (region);
    stateregions::between (region, bounds[6], bounds[7]);
    loudness.visitState (region);
    stateregions::between (region, bounds[8], bounds[9]);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::skipSilentBlock (int numChannels, int numSamples) noexcept
{
    const int nch = std::min (std::max (numChannels, 0), channelCount);
    if (nch <= 0)
        return;
    OutputContext context;
    context.bypass = settings.bypass;
    context.matchOn = settings.match;
    const bool measuring = output.measures (context);
    for (int offset = 0; offset < numSamples; offset += maxSubBlock)
    {
        const int count = std::min (maxSubBlock, numSamples - offset);
        for (auto& stageLanes : lanes)
            for (int ch = 0; ch < nch; ++ch)
                stageLanes[(size_t) ch].dry.skipSilence (count);
        output.skipSilence (nch, count);
        if (measuring)
            loudness.finishBlock (count);
    }
}

// Block processing and the stage runner.

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int nch = std::min (std::max (numChannels, 0), channelCount);
    if (nch <= 0)
        return;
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

    if (output.isSilent() && routingChangePending())
        applyRoutingChange (nch);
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
    context.routingChangePending = routingChangePending();
    context.allStagesOut = allOut;
    const float* dry[2] { inputCopy[0].data(), inputCopy[1].data() };
    output.process (channels, dry, nch, count, context, loudness);
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::runStage (int stage, float* const* channels, int nch, int count, int offset) noexcept
{
    if (stage == fetStage)
        for (int ch = 0; ch < nch; ++ch)
            if (float* target = capture[(size_t) ch])
                std::copy (channels[ch], channels[ch] + count, target + offset);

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
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
bool DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::bothSettled (int stage) const noexcept
{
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

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::processPair (int stage, float* first, float* second, int count) noexcept
{
    switch (stage)
    {
        case 0: processStagePair (filters[0], filters[1], first, second, count); break;
        case 1: processStagePair (shelves[0], shelves[1], first, second, count); break;
        case 2: processStagePair (mids[0], mids[1], first, second, count); break;
        default: break;
    }
}

template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
int DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::stageFollowStep (int stage) const noexcept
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
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::setStageLeader (int stage, bool follow) noexcept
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
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
template <class Process, class Reset>
void DspEngineT<FilterStage, ShelfStage, MidStage, FetStage>::crossfadeLane (LaneFlags& flags, double& position, bool active, bool keepRun, int* warm,
                                                                             float* const* channels, const float* const* dry, int nch, int count,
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
            q = active ? std::min (1.0, q + step50) : std::max (0.0, q - step50);
            for (int ch = 0; ch < nch; ++ch)
                channels[ch][i] = (float) ((double) dry[ch][i] * (1.0 - q) + (double) channels[ch][i] * q);
        }
        position = q;
        return;
    }

    if (keepRun || flags.touched)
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
