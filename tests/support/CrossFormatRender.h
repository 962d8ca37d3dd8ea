#pragma once

#include "dsp/MathConstants.h"

#include <cmath>
#include <cstdint>
#include <vector>

// One render that two plug-in formats must produce bit for bit: the same settings (by parameter
// name, as normalised values), the same input and the same blocks.
namespace korvel::test::crossformat
{
struct Setting
{
    const char* id;
    const char* name;
    float normalised;
};

// Every stage in, away from its defaults, and a second channel set in use.
inline const std::vector<Setting> settings {
    { "l_low_cut", "L/M Low Cut", 0.3f },
    { "l_lf_boost", "L/M Low Boost", 0.45f },
    { "l_hf_boost", "L/M High Boost", 0.3f },
    { "l_lm_peak", "L/M Low Peak", 0.7f },
    { "l_dip", "L/M Dip", 0.35f },
    { "l_in_fet", "L/M FET In", 1.0f },
    { "l_fet_input", "L/M FET Input", 0.75f },
    { "mode", "Mode", 0.5f },
    { "r_high_cut", "R/S High Cut", 0.6f },
};

inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;
inline constexpr int blocks = 120;
inline constexpr int channels = 2;

// A chord and a deterministic noise, different on each channel.
inline std::vector<float> input()
{
    std::vector<float> samples ((size_t) (blockSize * blocks * channels));
    std::uint32_t noise = 12345u;
    for (size_t i = 0; i < samples.size() / channels; ++i)
        for (size_t ch = 0; ch < channels; ++ch)
        {
            noise = noise * 1664525u + 1013904223u;
            const double t = (double) i / sampleRate;
            const double tone = 0.25 * std::sin (twoPi * 110.0 * t + (double) ch)
                + 0.15 * std::sin (twoPi * 2750.0 * t);
            samples[i * channels + ch] = (float) (tone + 0.05 * ((double) (noise >> 8) / 16777216.0 - 0.5));
        }
    return samples;
}
} // namespace korvel::test::crossformat
