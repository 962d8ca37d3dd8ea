/*
 * Squares the weighted input and output samples, sums them over blocks of about 100 ms, and folds
 * the block means into two running averages whose ratio becomes the learned value in dB. For each
 * sub-block the input and output measurements must cover the same samples, and finishBlock() comes
 * last, because it alone counts them and closes a full block.
 */
#include "core/engine/output/LoudnessMatch.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
// One NaN or infinity would stay in the recursive filters and the energy sums, so such a sample
// counts as silence.
double finiteOrZero (double x) noexcept { return std::isfinite (x) ? x : 0.0; }
} // namespace

void LoudnessMatch::prepare (double sampleRate) noexcept
{
    weighting = KWeighting::design (sampleRate);
    blockLength = std::max (1, (int) std::lround (0.1 * sampleRate));
}

void LoudnessMatch::clearFilterStates() noexcept
{
    inputStates = {};
    outputStates = {};
}

void LoudnessMatch::clearAccumulators() noexcept
{
    inputEnergy = outputEnergy = 0.0;
    sampleCount = 0;
}

void LoudnessMatch::restartLearning() noexcept
{
    holdOff = holdOffBlocks;
    // With the counter at 0 the next accepted block is divided by 1 and replaces the old mean
    // squares outright, so they need no reset.
    blockCounter = 0;
    clearAccumulators();
}

void LoudnessMatch::measureInput (const float* const* channels, int numChannels, int count) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& state = inputStates[(size_t) ch];
        for (int i = 0; i < count; ++i)
        {
            const double y = weighting.process (finiteOrZero (channels[ch][i]), state);
            inputEnergy += y * y;
        }
    }
}

void LoudnessMatch::measureOutput (const double* values, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double y = weighting.process (finiteOrZero (values[ch]), outputStates[(size_t) ch]);
        outputEnergy += y * y;
    }
}

void LoudnessMatch::finishBlock (int count) noexcept
{
    sampleCount += count;
    // Blocks end only at sub-block boundaries: with a length of 4800 and sub-blocks of 512, one
    // closes at 5120. The means therefore divide by the real count.
    if (sampleCount < blockLength)
        return;

    const double mean = inputEnergy / sampleCount;
    // The mean is summed over the channels. A quiet block neither teaches anything nor uses up the
    // hold-off.
    if (mean > gate)
    {
        if (holdOff >= 1)
        {
            --holdOff;
        }
        else
        {
            // A plain average up to maxBlocks; after that each new block weighs 1/30 and old ones
            // fade out.
            blockCounter = std::min (blockCounter + 1, maxBlocks);
            inputMeanSquare += (mean - inputMeanSquare) / blockCounter;
            outputMeanSquare += (outputEnergy / sampleCount - outputMeanSquare) / blockCounter;
            if (blockCounter >= blocksBeforeValid)
            {
                // The floor keeps the logarithm finite for silent output, and the gate keeps the
                // divisor above zero. Output energy four times the input's gives about +6.02 dB.
                learnedDb = std::clamp (10.0 * std::log10 (std::max (outputMeanSquare, 1e-12) / inputMeanSquare), -30.0, 30.0);
                matchValid = true;
            }
        }
    }
    energyCleared = energyCleared || inputEnergy != 0.0 || outputEnergy != 0.0;
    clearAccumulators();
}

} // namespace korvel
