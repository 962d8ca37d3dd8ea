#pragma once

#include "core/engine/output/KWeighting.h"
#include "dsp/idle/StateRegions.h"

#include <array>

namespace korvel
{

// Measures the weighted loudness of the engine's input and output while it processes normally
// and learns their difference, which MATCH applies to the bypassed signal.
class LoudnessMatch
{
public:
    static constexpr double gate = 1.17e-6;
    static constexpr int holdOffBlocks = 5;
    static constexpr int maxBlocks = 30;
    static constexpr int blocksBeforeValid = 5;

    void prepare (double sampleRate) noexcept;
    void clearFilterStates() noexcept;
    void clearAccumulators() noexcept;
    // A setting changed: skip a few blocks, then learn afresh; the learned value stays in use meanwhile.
    void restartLearning() noexcept;

    bool hasLearnedValue() const noexcept { return matchValid; }
    double matchDb() const noexcept { return learnedDb; }

    // Unprocessed, undelayed input of one sub-block.
    void measureInput (const float* const* channels, int numChannels, int count) noexcept;
    // One output sample per channel (after output gain, before DELTA, LISTEN and the routing fade).
    void measureOutput (const double* values, int numChannels) noexcept;
    void finishBlock (int count) noexcept;

    // Whether every weighted sample measured since startSilenceCheck() was zero: the energies are
    // zero and none was cleared at a block end. Then the sample count is all that moves, and
    // finishBlock() alone advances it exactly.
    void startSilenceCheck() noexcept { energyCleared = false; }
    bool measuredSilence() const noexcept { return ! energyCleared && inputEnergy == 0.0 && outputEnergy == 0.0; }

    // Every state byte for the settledness check but the sample count, which cycles through the
    // measuring block even in silence (see measuredSilence()).
    template <class Region>
    void visitState (Region& region) const
    {
        stateregions::allBut (region, *this, sampleCount);
    }

private:
    KWeighting weighting;
    std::array<KWeighting::State, 2> inputStates {};
    std::array<KWeighting::State, 2> outputStates {};
    double inputEnergy = 0.0;
    double outputEnergy = 0.0;
    int sampleCount = 0;
    int blockLength = 4800;
    int blockCounter = 0;
    int holdOff = holdOffBlocks;
    double inputMeanSquare = 0.0;
    double outputMeanSquare = 0.0;
    double learnedDb = 0.0;
    bool matchValid = false;
    bool energyCleared = false;
};

} // namespace korvel
