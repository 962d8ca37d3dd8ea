#pragma once

// The level meters' scale, in design units: 0 dB at the top of the track, -24 dB two thirds
// down, -54 dB at the bottom.

#include <array>
#include <cstddef>

namespace korvel::meters
{
inline constexpr float trackTop = 69.0f;
inline constexpr float trackHeight = 244.0f;
inline constexpr float trackWidth = 16.0f;
inline constexpr float gainReductionCentre = 191.0f;
inline constexpr float gainReductionSpan = 122.0f;

// Input L/M, input R/S, gain reduction L/M, R/S, output L/M, R/S.
inline constexpr std::array<float, 6> trackX { 1615.0f, 1633.0f, 1661.0f, 1703.0f, 1731.0f, 1749.0f };
inline constexpr std::array<size_t, 2> gainReductionTracks { 2, 3 };

inline float levelY (float db) noexcept
{
    float x = -db;
    x = x < 0.0f ? 0.0f : (x > 54.0f ? 54.0f : x);
    const float f = x <= 24.0f ? 0.66f * x / 24.0f : 0.66f + 0.34f * (x - 24.0f) / 30.0f;
    return trackTop + trackHeight * f;
}
} // namespace korvel::meters
