#pragma once

// The soak's run: the real processor, keyed and set to the full chain (every stage in, the
// compressor reducing), fed by MusicSource and driven by HostSchedule minute by minute. Each
// minute starts with the probe passage: the same settings and input every time, so that its
// cost and output compare across the run whatever the random schedule did.

#include "scenarios/ProcessorScenarios.h"
#include "soak/HostSchedule.h"
#include "soak/MinuteRecord.h"
#include "soak/MusicSource.h"
#include "soak/UserPresets.h"

namespace korvel::soak
{

class SoakRun
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlockSize = 1024;
    static constexpr double scheduleSecondsPerMinute = 60.0;

    explicit SoakRun (uint64_t seed);

    MinuteRecord runMinute (int minute);

    const ActionCounts& actions() const noexcept { return schedule.counts(); }
    double inputPeak() const noexcept { return source.signalPeak(); }
    int64_t spoiltInput() const noexcept { return source.spoiltSamples(); }
    static bool countsAllocations() noexcept;

private:
    struct Tally
    {
        double cpuSeconds = 0.0;
        double energy = 0.0; // sum of squared output samples
        int64_t samples = 0;
    };

    void process (int n, bool withKey, MinuteRecord& record, Tally& tally);
    void runProbe (MinuteRecord& record);

    scenarios::ScenarioRun scenario;
    KorvelProcessor& processor;
    juce::MemoryBlock fullChainState;
    SoakRandom presetRandom;
    UserPresets userPresets;
    MusicSource source;
    HostSchedule schedule;
    juce::AudioBuffer<float> lines { 4, maxBlockSize }; // main pair, then the key pair
    juce::AudioBuffer<float> probeInput;
    juce::MidiBuffer midi;
    int64_t position = 0; // into the random schedule
};

} // namespace korvel::soak
