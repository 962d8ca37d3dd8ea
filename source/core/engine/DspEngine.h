#pragma once

#include "core/engine/EngineSettings.h"
#include "core/engine/OutputStage.h"
#include "core/engine/StageTraits.h"

#include <array>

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

} // namespace korvel

#include "core/engine/DspEngineImpl.h"
