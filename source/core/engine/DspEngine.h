#pragma once

#include "core/engine/DspEngineT.h"
#include "fet/FetUnit.h"

namespace korvel
{

// The production engine with the stages that fill its four slots.
using DspEngine = DspEngineT<FilterSection, ShelfSection, MidSection, FetUnit>;

extern template class DspEngineT<FilterSection, ShelfSection, MidSection, FetUnit>;

} // namespace korvel
