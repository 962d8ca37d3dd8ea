#pragma once

#include "presets/FactoryPresets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvel::presetfile
{

using ParameterList = std::vector<juce::RangedAudioParameter*>;

inline const juce::Identifier rootTag { "KORVELEQ_PRESET" };

// Preset files are a few kilobytes; anything far larger is not one and is not read.
inline constexpr juce::int64 maxFileBytes = 1 << 20;

// Decimal text of the value that reads back as exactly the same float.
juce::String valueText (float value);

// The preset document: one "PARAM" per parameter, in list order, with its current value in
// the parameter's own units.
std::unique_ptr<juce::XmlElement> createXml (const ParameterList& parameters);

// Writes the document as UTF-8 with the header and CR LF line ends, replacing the file.
bool write (const juce::File& file, const ParameterList& parameters);

// The (id, value) pairs of every "PARAM" child, in document order, after the old-ID migration;
// nothing when the text is not XML the framework's reader can take (isReadableXmlText) or
// not XML at all. The root's name does not matter.
std::optional<std::vector<PresetValue>> parse (const void* data, size_t size);

// As parse, for a file; nothing when it cannot be read or is too large to be a preset.
std::optional<std::vector<PresetValue>> read (const juce::File& file);

} // namespace korvel::presetfile
