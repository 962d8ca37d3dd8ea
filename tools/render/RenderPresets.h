#pragma once

#include "presets/FactoryPresets.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace korvel
{
class KorvelProcessor;
}

namespace korvel::render
{

// A preset named on the command line, read and checked, not yet applied.
struct NamedPreset
{
    std::optional<size_t> factoryPosition; // the factory table's, for a factory preset
    juce::String name;                     // of a user preset file, with its values
    std::vector<PresetValue> values;
};

// The user preset file (when the text names an existing file) or else the factory preset of that
// exact name; nothing, with an error line, when there is none or the file is no preset.
std::optional<NamedPreset> findNamedPreset (const juce::String& nameOrFile, juce::String& error);

// Applies it through the plug-in's own preset loader.
void applyNamedPreset (KorvelProcessor& processor, const NamedPreset& preset);

// The preset menu as the editor builds it, one line per entry: "[Heading]" or "  ID  Name".
juce::String presetMenuListing (const juce::File& folder);

} // namespace korvel::render
