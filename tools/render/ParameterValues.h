#pragma once

#include "core/parameters/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace korvel::render
{

// The table row behind a host parameter ID ("l_low_cut", "out_db"), or nullptr.
const ParamSpec* definitionOf (const juce::String& id);

// A number parameter's values as --set takes them: in the units its text shows, which for the
// compressor's knobs are not their 0..1 positions.
struct NumberRange
{
    double low, high, defaultValue;
    bool takesMinusInfinity; // "-inf" as well as low..high
    juce::String unit;
};

NumberRange numberRangeOf (const ParamSpec& definition);

// A whole-string number, optionally followed by the unit; "-inf" reads as minus infinity.
std::optional<double> strictNumber (juce::String text, const juce::String& unit);

// Converts a value given in the parameter's own units into its normalised value.
std::optional<float> normalisedValueFor (juce::RangedAudioParameter& parameter, const juce::String& text,
                                         juce::String& error);

} // namespace korvel::render
