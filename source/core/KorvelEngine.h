#pragma once

#include "core/DspEngine.h"
#include "core/PlaceholderStages.h"
#include "core/StageBindings.h"
#include "fet/FetUnit.h"

namespace korvel
{

// The production engine with the stages that fill its four slots.
using DspEngine = DspEngineT<FilterSection, ShelfSection, PlaceholderChannelStage, FetUnit>;

extern template class DspEngineT<FilterSection, ShelfSection, PlaceholderChannelStage, FetUnit>;

} // namespace korvel
