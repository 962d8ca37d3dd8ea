#pragma once

#include "core/engine/ChannelParams.h"

#include <array>

namespace korvel
{

// The frequency region a band solo ("Mids", "Low", "High") listens to; 0 Hz means no edge.
struct SoloBandRange
{
    bool ok = false;
    double hpHz = 0.0;
    double lpHz = 0.0;
};

// Choice indices of the "solo" parameter that band-limit the output.
namespace soloChoice
{
// clang-format off
enum : int { off = 0, filters = 1, shelves = 2, mids = 3, fet = 4, low = 5, high = 6 };
// clang-format on
} // namespace soloChoice

// Band of output channel `channel` for the raw "solo" and "mode" values and both channel sets
// (already converted from their raw values, with defaults for non-finite ones).
SoloBandRange soloBand (float solo, float mode,
                        const std::array<ChannelParams, 2>& sets, int channel) noexcept;

} // namespace korvel
