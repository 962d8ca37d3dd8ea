#pragma once
// How much gain can follow each stage of a channel set with the present settings: what the
// stages after it boost at most, the compressor's knobs and the output gain. A stage takes it as
// the margin for the states it may set to rest (dsp/idle/Rest.h), so that setting them to rest
// stays below -140 dBFS at the output.

#include "core/parameters/ChannelParams.h"
#include "core/parameters/StageIndex.h"

#include <array>

namespace korvel
{

// In dB, per stage index.
std::array<double, stage::count> gainAfterStagesDb (const ChannelParams& p, bool fetFirst, double outputDb) noexcept;

} // namespace korvel
