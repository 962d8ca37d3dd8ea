#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvel
{

// Fills a freshly reset engine with a plausible past after a host reset: the first block is
// extrapolated backwards (Burg linear prediction), the synthetic pre-roll is run through the
// engine, and the first latency-long stretch of output is crossfaded from the pre-roll's dry
// tail into the engine output, so a latent engine does not start from silent delay lines.
class ResetContinuation
{
public:
    static constexpr int maxSource = 1024; // source samples read, also the longest pre-roll lead
    static constexpr int maxOrder = 32;
    static constexpr int minBlock = 16; // shorter blocks give no continuation

    // Sizes every buffer for the engine's total latency; not for the audio thread.
    void configure (int latency);

    // Primes the engine from this block's input; `plain` enables the output crossfade.
    template <class Engine>
    void run (Engine& engine, const float* const* input, int numChannels, int numSamples, bool plain) noexcept
    {
        const int length = preparePreRoll (input, numChannels, numSamples);
        if (length <= 0)
            return;

        float* channels[2] { preRoll[0].data(), preRoll[(size_t) (numChannels >= 2 ? 1 : 0)].data() };
        engine.process (channels, numChannels >= 2 ? 2 : 1, length);
        remaining = plain ? latency : 0;
    }

    // Blends the start of the engine output from the pre-roll tail; a no-op when none is due.
    void crossfade (float* const* output, int numChannels, int numSamples) noexcept;

    int getLatency() const noexcept { return latency; }
    int remainingSamples() const noexcept { return remaining; }

    // Writes the time-reversed continuation of `source` (count samples) before its first sample:
    // out[length - 1] is the sample just before source[0]. False when it cannot predict.
    bool extrapolate (const float* source, int count, float* out, int length) noexcept;

private:
    // Steps up to the engine run: returns the pre-roll length, or 0 when there is none.
    int preparePreRoll (const float* const* input, int numChannels, int numSamples) noexcept;

    int32_t latency = 0;
    int32_t remaining = 0;
    int32_t position = 0;

    std::array<std::vector<float>, 2> preRoll;
    std::array<std::vector<float>, 2> tail;

    std::array<double, maxSource> reversed {};
    std::array<double, maxSource> forwardError {};
    std::array<double, maxSource> backwardError {};
    std::array<double, maxOrder + 1> coefficients {};
    std::array<double, maxOrder + 1> previousCoefficients {};
    std::array<double, maxOrder> history {};
};

} // namespace korvel
