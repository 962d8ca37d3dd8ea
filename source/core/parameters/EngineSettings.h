#pragma once
// The hand-over from the host parameters to the engine: once per host block the processor copies
// the raw values, and these functions turn them into the settings records the stages read,
// repairing values a host may send (non-finite, out of range, between steps).

#include "core/parameters/ChannelParams.h"
#include "core/parameters/ParameterTable.h"

#include <array>
#include <cstdint>

namespace korvel
{

// clang-format off
enum class RoutingMode : int32_t { stereo = 0, dual = 1, midSide = 2 };
// clang-format on
// clang-format off
enum class ListenMode : int32_t { stereo = 0, mid = 1, side = 2 };
// clang-format on

// What the processor hands the engine once per host block.
struct EngineSettings
{
    std::array<ChannelParams, 2> channels {}; // set L/M, set R/S
    bool bypass = false;
    bool match = false;
    int32_t soloSection = -1; // -1 none, else the stage index soloed
    double outputDb = 0.0;
    int32_t mode = 0;
    int32_t listen = 0;
    bool fetFirst = false;
    bool delta = false;
    // Stages settle to rest after silence; off only to compare with processing that never does.
    bool restAllowed = true;
};

// Raw (denormalised) parameter values of one block: both channel sets, then the engine-wide ones.
struct RawParamValues
{
    std::array<std::array<float, numChannelParams>, 2> channel {};
    std::array<float, numEngineParams> engine {}; // indexed by ep::
};

// Converts raw values into the engine's settings; non-finite values fall back to `defaults`.
// The bypass field is left untouched: the processor sets it from the entry point.
void syncEngineSettings (const RawParamValues& raw,
                         const std::array<std::array<float, numChannelParams>, 2>& defaults,
                         EngineSettings& out) noexcept;

// One channel set's record from its raw values (already repaired).
ChannelParams channelParamsFromRaw (const std::array<float, numChannelParams>& values) noexcept;

} // namespace korvel
