#include "soak/SoakRun.h"

#include "scenarios/ProcessUsage.h"

#if KORVEL_SOAK_COUNTS_ALLOCATIONS
    #include "AllocationCounter.h"
#endif

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel::soak
{

namespace
{
constexpr int probeBlockSize = 512;
constexpr int probeHalfLength = 48 * probeBlockSize; // 0.512 s
// The probe's second half plays the same music 120 dB down, where the stages' states would turn
// denormal if nothing flushed them.
constexpr float probeQuietGain = 1.0e-6f;
// Passes that settle the glides and crossfades the settings load started, then timed passes, of
// which the least is taken: it is the one that other processes disturbed least.
constexpr int probeWarmUps = 3;
constexpr int probeRepetitions = 4;
constexpr int userPresetCount = 4;

juce::MemoryBlock stateOf (KorvelProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The full chain's program and its key on the beat, loud then very quiet.
juce::AudioBuffer<float> makeProbeInput (double fs)
{
    const int length = 2 * probeHalfLength;
    const auto music = scenarios::programSignal (length, fs);
    juce::AudioBuffer<float> input (4, length);
    for (int i = 0; i < length; ++i)
    {
        const float gain = i < probeHalfLength ? 1.0f : probeQuietGain;
        const float key = scenarios::kickSample (i, fs) * gain;
        input.setSample (0, i, music.getSample (0, i) * gain);
        input.setSample (1, i, music.getSample (1, i) * gain);
        input.setSample (2, i, key);
        input.setSample (3, i, key);
    }
    return input;
}

// Independent streams of random numbers from one seed, one for each part that draws them.
uint64_t streamSeed (uint64_t seed, uint64_t stream)
{
    return SoakRandom (seed ^ (stream * 0xd1b54a32d192ed03ull)).next();
}
} // namespace

SoakRun::SoakRun (uint64_t seed)
    : scenario (scenarios::Scenario::keyed, sampleRate, maxBlockSize)
    , processor (scenario.getProcessor())
    , fullChainState (stateOf (processor))
    , presetRandom (streamSeed (seed, 1))
    , userPresets (processor, presetRandom, userPresetCount)
    , source (streamSeed (seed, 2), sampleRate)
    , schedule (processor, source, streamSeed (seed, 3), sampleRate, maxBlockSize, userPresets.files(), fullChainState)
    , probeInput (makeProbeInput (sampleRate))
{
    processor.setStateInformation (fullChainState.getData(), (int) fullChainState.getSize());
    deliverPendingMessages();
}

bool SoakRun::countsAllocations() noexcept
{
    return KORVEL_SOAK_COUNTS_ALLOCATIONS != 0;
}

MinuteRecord SoakRun::runMinute (int minute)
{
    MinuteRecord record;
    record.minute = minute;
    runProbe (record);

    Tally tally;
    const auto end = position + (int64_t) (scheduleSecondsPerMinute * sampleRate);
    while (position < end)
    {
        const auto plan = schedule.beforeBlock (position);
        const int n = (int) std::min<int64_t> (plan.size, end - position);
        auto* const* channels = lines.getArrayOfWritePointers();
        source.render (channels, plan.keyConnected ? channels + 2 : nullptr, n);
        process (n, plan.keyConnected, record, tally);
        position += n;
    }
    record.cost = tally.cpuSeconds / scheduleSecondsPerMinute;
    record.residentKiB = usage::residentKiB();
    return record;
}

void SoakRun::process (int n, bool withKey, MinuteRecord& record, Tally& tally)
{
    // As a host hands its buffers: the key's lines only while a key is connected.
    juce::AudioBuffer<float> block (lines.getArrayOfWritePointers(), withKey ? 4 : 2, n);
    const double before = usage::threadSeconds();
#if KORVEL_SOAK_COUNTS_ALLOCATIONS
    test::beginCountingAllocations();
#endif
    processor.processBlock (block, midi);
#if KORVEL_SOAK_COUNTS_ALLOCATIONS
    record.allocations += test::endCountingAllocations();
#endif
    tally.cpuSeconds += usage::threadSeconds() - before;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
        {
            const float v = block.getSample (ch, i);
            if (! std::isfinite (v))
            {
                ++record.nonFinite;
                continue;
            }
            record.peak = std::max (record.peak, (double) std::abs (v));
            tally.energy += (double) v * (double) v;
        }
    tally.samples += n;
    record.samples += n;
    if (processor.isIdle())
        record.idleSeconds += n / sampleRate;
}

void SoakRun::runProbe (MinuteRecord& record)
{
    schedule.stopMoves();
    processor.setStateInformation (fullChainState.getData(), (int) fullChainState.getSize());
    deliverPendingMessages();
    // A host preparing again, as for a new buffer size, which also starts every probe from the same
    // phase of the stages' control clocks: a reset while playing runs a pre-roll that moves that
    // phase, and a block that straddles a tick costs more (a misaligned clock, about 8 %).
    processor.prepareToPlay (sampleRate, maxBlockSize);

    const int length = probeInput.getNumSamples();
    double least = std::numeric_limits<double>::infinity();
    Tally firstTimed;
    for (int pass = 0; pass < probeWarmUps + probeRepetitions; ++pass)
    {
        Tally tally;
        for (int start = 0; start < length; start += probeBlockSize)
        {
            for (int ch = 0; ch < lines.getNumChannels(); ++ch)
                lines.copyFrom (ch, 0, probeInput, ch, start, probeBlockSize);
            process (probeBlockSize, true, record, tally);
        }
        if (pass == probeWarmUps)
            firstTimed = tally;
        if (pass >= probeWarmUps)
            least = std::min (least, tally.cpuSeconds);
    }
    record.probeCost = least / (length / sampleRate);
    record.probeLevelDb = 10.0 * std::log10 (std::max (firstTimed.energy / (2.0 * (double) firstTimed.samples), 1e-30));
}

} // namespace korvel::soak
