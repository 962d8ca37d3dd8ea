/*
 * Instantiates the engine's members once for the four production stage types.
 */
#include "core/engine/DspEngine.h"

namespace korvel
{
template class DspEngineT<FilterSection, ShelfSection, MidSection, FetUnit>;
}
