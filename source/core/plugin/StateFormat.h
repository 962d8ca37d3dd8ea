#pragma once

#include "core/plugin/SlotValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace korvel::stateformat
{

using ParameterList = std::vector<juce::RangedAudioParameter*>;

// The root of the saved state, the parameter state tree's type.
inline const juce::Identifier rootTag { "KorvelEQ" };
inline const juce::Identifier paramTag { "PARAM" };
inline const juce::Identifier otherSlotTag { "ABOTHER" };
inline const juce::Identifier idAttribute { "id" };
inline const juce::Identifier valueAttribute { "value" };
inline const juce::Identifier slotAttribute { "slot" };
inline const juce::Identifier presetAttribute { "preset" };
// A stepped parameter's normalised value when a host left it between steps; "value" holds the step.
inline const juce::Identifier normalisedAttribute { "normalised" };

// The normalised default clamped to 0..1, converted to real units and snapped.
float defaultRealValue (const juce::RangedAudioParameter& parameter);

// Decodes the binary XML wrapper; nullptr unless the magic matches, the text length is
// non-zero, below 2^31 and fully present, and the text is XML text the framework's reader can
// take (isReadableXmlText) and well-formed, no element repeating an attribute.
std::unique_ptr<juce::XmlElement> decode (const void* data, int sizeInBytes);

// The text with an exponent of more than four significant digits clamped to 9999 (or -9999),
// which reads as the same infinity or zero: the framework's number reader accumulates the
// exponent in an int, which overflows past nine digits. Any other text is returned unchanged.
juce::String clampExponent (const juce::String& text);

// The "value" attribute as a number (0 when it is missing), read through clampExponent().
double readValue (const juce::XmlElement& element);

// Clamps the exponents of the root's children's "value" attributes, then replaces non-finite
// ones by the defaults of the parameters their "id" names; children naming no parameter are
// left alone.
void repairNonFiniteValues (juce::XmlElement& root, const juce::AudioProcessorValueTreeState& parameters);

// States from before the separate high-shelf switch: "in_high" follows "in_shelf".
void addMissingHighShelfSwitches (juce::XmlElement& element);

// Records the parameter's normalised value beside its plain "value" when the plain value cannot
// reproduce it (a stepped parameter a host left between steps); removes a stale record otherwise.
void writeNormalised (juce::XmlElement& element, const juce::RangedAudioParameter& parameter, float normalised);

// The normalised value an element gives the parameter: its "normalised" record when that is a
// number in 0..1 on the same step as "value", otherwise "value" converted; the default when the
// element is missing or its value is not finite.
float readNormalised (const juce::XmlElement* element, const juce::RangedAudioParameter& parameter);

// The first child directly under the element that carries this "id", or nullptr.
juce::XmlElement* findChildWithId (const juce::XmlElement& element, const juce::String& id);

// The "ABOTHER" element for the stored slot, values in real units.
std::unique_ptr<juce::XmlElement> writeOtherSlot (const SlotValues& slot, int32_t slotIndex,
                                                  const ParameterList& snapshotParams);

// The stored slot read back from "ABOTHER"; missing or non-finite entries take the defaults.
SlotValues readOtherSlot (const juce::XmlElement& element, const ParameterList& snapshotParams);

// 1 only when the "slot" attribute reads as the integer 1.
int32_t readSlotIndex (const juce::XmlElement& element);

} // namespace korvel::stateformat
