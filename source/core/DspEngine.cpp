/*
 * Instantiates the engine template with pass-through placeholders in all four slots.
 */
#include "core/KorvelEngine.h"

namespace korvel
{
template class DspEngineT<PlaceholderChannelStage, PlaceholderChannelStage, PlaceholderChannelStage, PlaceholderFetStage>;
}
