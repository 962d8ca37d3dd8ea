#pragma once

#include "presets/FactoryPresets.h"
#include "presets/PresetMenu.h"

#include <vector>

namespace korvel
{

class KorvelProcessor;

// The state's "preset" property; "Default" when it was never set.
juce::String currentPresetName (KorvelProcessor& processor);

// Sets every preset-controlled parameter to the last finite value the list gives for its ID, or
// to its default when there is none, names the preset, and records it as one undo step.
// Message thread.
void applyPreset (KorvelProcessor& processor, const juce::String& name, const std::vector<PresetValue>& values);

// Loads the factory preset at this table position as applyPreset() does and tells the processor
// where it came from. False, changing nothing, for a position past the table's end.
bool loadFactoryPreset (KorvelProcessor& processor, size_t tablePosition);

// Loads a user preset file, named after the file, and tells the processor where it came from.
// False, changing nothing, for a file that cannot be read as a preset.
bool loadPresetFile (KorvelProcessor& processor, const juce::File& file);

// Loads the factory preset or user file behind a menu item ID. Returns false, changing
// nothing, for IDs with no preset and for files that cannot be read as a preset.
bool loadPreset (KorvelProcessor& processor, const PresetMenu& menu, int itemId);

} // namespace korvel
