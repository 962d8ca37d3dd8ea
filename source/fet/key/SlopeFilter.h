#pragma once

#include "dsp/RampTimes.h"
#include "dsp/SampleRate.h"
#include "fet/key/KeyFilterDesign.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace korvel
{

// Low-pass or high-pass of 6, 12 or 24 dB/oct. A slope change can crossfade
// from the old slope's bank to the new one over 20 ms.
class SlopeFilter
{
public:
    // clang-format off
    enum class Mode { lowPass, highPass };
    // clang-format on
    static constexpr int maxChannels = 2;

    explicit SlopeFilter (Mode mode = Mode::highPass) noexcept;

    void prepare (double sampleRate) noexcept;

    // Slopes other than 12 and 24 count as 6.
    void set (double frequencyHz, int slope, bool allowCrossfade) noexcept;

    // One sample of one channel (0 or 1).
    double process (double x, int channel) noexcept;

    // Moves the slope crossfade on by one base sample.
    void advance() noexcept
    {
        if (fade < 1.0)
            fade = fade + fadeStep < 1.0 ? fade + fadeStep : 1.0;
    }

    void clearStates() noexcept;
    void endCrossfade() noexcept { fade = 1.0; }
    // The largest of the sections' states, which clearStates() sets to rest.
    double largestState() const noexcept
    {
        double largest = 0.0;
        for (const auto& bank : banks)
            for (const auto& channel : bank.states)
                for (const auto& section : channel)
                    largest = std::max ({ largest, std::abs (section.s1), std::abs (section.s2) });
        return largest;
    }

    bool crossfading() const noexcept { return fade < 1.0; }
    double crossfadeAmount() const noexcept { return fade; }
    int slope() const noexcept { return banks[(std::size_t) current].slope; }
    double frequency() const noexcept { return frequencyHz; }
    Mode mode() const noexcept { return filterMode; }

    // |H| at f of a filter of this mode with the given cutoff and slope.
    static double magnitude (Mode mode, double cutoffHz, int slope, double f, double fs) noexcept;

private:
    struct Bank
    {
        int slope = 6;
        int sections = 1;
        std::array<Biquad, 2> coeffs {};
        std::array<std::array<BiquadState, 2>, maxChannels> states {};
    };

    static int normalisedSlope (int slope) noexcept;
    static int designSections (Mode mode, double f, int slope, double fs, std::array<Biquad, 2>& out) noexcept;
    static double run (Bank& bank, double x, int channel) noexcept;
    void design (Bank& bank) noexcept;

    Mode filterMode;
    double fs = defaultSampleRate;
    double frequencyHz = 1000.0;
    std::array<Bank, 2> banks {};
    int current = 0;
    double fade = 1.0;
    double fadeStep = ramp::step (ramp::slopeSeconds, defaultSampleRate);
};

} // namespace korvel
