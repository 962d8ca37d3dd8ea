#pragma once

#include "render/RenderOptions.h"

namespace korvel
{
class KorvelProcessor;
}

namespace korvel::render
{

// Applies the saved state, then the preset, then each --set, so single settings adjust a preset.
// Returns an error line, changing nothing, when any of them is refused; nothing when all took.
juce::String applySettings (KorvelProcessor& processor, const RenderOptions& options);

} // namespace korvel::render
