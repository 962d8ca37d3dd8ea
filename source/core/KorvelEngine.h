#pragma once

#include "core/DspEngine.h"
#include "core/PlaceholderStages.h"

namespace korvel
{

// The production engine with the stages that fill its four slots.
using DspEngine = DspEngineT<PlaceholderChannelStage, PlaceholderChannelStage, PlaceholderChannelStage, PlaceholderFetStage>;

extern template class DspEngineT<PlaceholderChannelStage, PlaceholderChannelStage, PlaceholderChannelStage, PlaceholderFetStage>;

} // namespace korvel
