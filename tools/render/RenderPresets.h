#pragma once

#include <juce_core/juce_core.h>

namespace korvel
{
class KorvelProcessor;
}

namespace korvel::render
{

// Loads a user preset file (when the text names an existing file) or else the factory preset
// of that exact name, through the plug-in's own preset loader. Returns an error line, or
// nothing when the preset was applied.
juce::String applyNamedPreset (KorvelProcessor& processor, const juce::String& nameOrFile);

// The preset menu as the editor builds it, one line per entry: "[Heading]" or "  ID  Name".
juce::String presetMenuListing (const juce::File& folder);

} // namespace korvel::render
