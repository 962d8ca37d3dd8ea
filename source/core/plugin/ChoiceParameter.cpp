/*
 * Converts between a choice's index and its normalised value through one clamping range, which the
 * text lookups use too, so that index, text and value agree.
 */
#include "core/plugin/ChoiceParameter.h"

namespace korvel
{
namespace
{
// The framework choice parameter's own range, so steps and texts fall where they always did.
juce::NormalisableRange<float> indexRange (int count)
{
    juce::NormalisableRange<float> range { 0.0f, (float) (count - 1),
                                           [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                           [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                           [] (float start, float end, float v) {
                                               return (float) juce::roundToInt (juce::jlimit (start, end, v));
                                           } };
    range.interval = 1.0f;
    return range;
}
} // namespace

// convertTo0to1() reads range through getNormalisableRange(), so range has to be initialised
// before defaultValue.
ChoiceParameter::ChoiceParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                                  const juce::StringArray& itemsToUse, int defaultIndex)
    : RangedAudioParameter (parameterId, parameterName)
    , items (itemsToUse)
    , range (indexRange (itemsToUse.size()))
    , defaultValue (convertTo0to1 ((float) defaultIndex))
    , value (defaultValue)
{
    // A single item would put the range's end at 0, and v / end would divide by zero.
    jassert (items.size() > 1);
}

juce::String ChoiceParameter::getText (float normalised, int maximumLength) const
{
    juce::ignoreUnused (maximumLength);
    // With five items, 0.37 * 4 = 1.48 rounds to index 1.
    return items[(int) convertFrom0to1 (normalised)];
}

float ChoiceParameter::getValueForText (const juce::String& text) const
{
    // An unknown text gives index -1, which is clamped to 0 and so selects the first item.
    return convertTo0to1 ((float) items.indexOf (text));
}

} // namespace korvel
