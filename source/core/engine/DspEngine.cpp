#include "core/engine/KorvelEngine.h"

namespace korvel
{
template class DspEngineT<FilterSection, ShelfSection, MidSection, FetUnit>;
}
