#pragma once

#include "core/parameters/ChannelParams.h"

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

// Band of output channel `channel` for the raw "solo" and "mode" values and both channel sets
// (already converted from their raw values, with defaults for non-finite ones).
SoloBandRange soloBand (float solo, float mode,
                        const std::array<ChannelParams, 2>& sets, int channel) noexcept;

} // namespace korvel
