/*
 * Builds the processor's parameter list from the spec tables and converts between parameter values
 * and the text shown or typed for them. createParameterLayout passes specs one at a time to
 * makeParameter, which makes a switch, a choice or a float parameter; a float takes its range from
 * rangeOf and its text conversions from textFunctions. The paramtext functions keep no state and
 * are declared in the header too, so a changed format also reaches callers outside the layout.
 */
#include "core/plugin/ParameterLayout.h"
#include "core/parameters/ParameterTable.h"
#include "core/plugin/ChoiceParameter.h"
#include "core/plugin/FetKnobMapping.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvel
{
namespace paramtext
{
namespace
{
// The number a text starts with, NaN when it does not start with one.
double leadingNumber (const juce::String& text)
{
    // The string needs a name because end points into its buffer. strtod also accepts infinity, so
    // "-Inf dB" comes back as minus infinity, and it leaves end at the start when it finds no
    // number.
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    const double v = std::strtod (utf8.c_str(), &end);
    return end == utf8.c_str() ? std::numeric_limits<double>::quiet_NaN() : v;
}
} // namespace

juce::String oneDecimal (float v) { return juce::String (v, 1); }
juce::String twoDecimals (float v) { return juce::String (v, 2); }
juce::String signedGain (float v) { return (v > 0.0f ? "+" : "") + juce::String (v, 1) + " dB"; }
juce::String percent (float v) { return juce::String (juce::roundToInt (v)) + " %"; }

juce::String frequency (float v)
{
    if (v >= 1000.0f)
        return juce::String (v / 1000.0f, 2) + " kHz";
    return juce::String (juce::roundToInt (v)) + " Hz";
}

// Reads what `frequency` writes ("2.50 kHz", "200 Hz") and what users type ("1.5k", "800").
float frequencyValue (const juce::String& t)
{
    const double v = leadingNumber (t);
    if (std::isnan (v))
        return 0.0f; // as the framework reads a text without a number: the range's start
    // Strips the number and looks at what follows: "2.50 kHz" leaves "kHz", so 2.5 becomes 2500,
    // while "800" leaves nothing and stays 800.
    const bool kilo = t.trim().trimCharactersAtStart ("0123456789.+-eE ").startsWithIgnoreCase ("k");
    return (float) (kilo ? v * 1000.0 : v);
}

juce::String fetGain (float k)
{
    const double db = fetknob::gainDb (k);
    return std::isinf (db) ? juce::String ("-Inf dB") : juce::String (db, 2) + " dB";
}

float fetGainPosition (const juce::String& t) { return (float) fetknob::gainPositionFromDb (leadingNumber (t)); }
juce::String fetAttack (float k) { return juce::String (fetknob::attackDisplay (k), 2); }
float fetAttackPosition (const juce::String& t) { return (float) fetknob::attackPositionFromDisplay (leadingNumber (t)); }
juce::String fetRelease (float k) { return juce::String (fetknob::releaseDisplay (k), 2); }
float fetReleasePosition (const juce::String& t) { return (float) fetknob::releasePositionFromDisplay (leadingNumber (t)); }
} // namespace paramtext

namespace
{
using Attributes = juce::AudioParameterFloatAttributes;

juce::NormalisableRange<float> logRange (float start, float end)
{
    // Equal moves multiply the value by equal factors: position 0 gives the start, 1 the end, and
    // halfway between 20 and 20000 lies 20 * sqrt(1000), about 632. The second function inverts
    // the first. Both ends must be above zero and differ, or the divisions and logarithms have no
    // usable result.
    return { start, end,
             [] (float s, float e, float p) { return s * std::pow (e / s, p); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); } };
}

juce::NormalisableRange<float> rangeOf (const ParamSpec& definition)
{
    const auto min = (float) definition.min, max = (float) definition.max;
    return definition.kind == ParamKind::logarithmic ? logRange (min, max) : juce::NormalisableRange<float> (min, max);
}

// Value-to-text and text-to-value functions of a format; the framework's own where none is given.
std::pair<juce::String (*) (float), float (*) (const juce::String&)> textFunctions (ParamText text)
{
    switch (text)
    {
        // Formats with a null reader begin with the value itself, so the framework's own parsing
        // of a leading number reads them back: "+3.0 dB" gives 3.
        case ParamText::oneDecimal: return { paramtext::oneDecimal, nullptr };
        case ParamText::twoDecimals: return { paramtext::twoDecimals, nullptr };
        case ParamText::signedGain: return { paramtext::signedGain, nullptr };
        case ParamText::percent: return { paramtext::percent, nullptr };
        case ParamText::frequency: return { paramtext::frequency, paramtext::frequencyValue };
        case ParamText::fetGain: return { paramtext::fetGain, paramtext::fetGainPosition };
        case ParamText::fetAttack: return { paramtext::fetAttack, paramtext::fetAttackPosition };
        case ParamText::fetRelease: return { paramtext::fetRelease, paramtext::fetReleasePosition };
        case ParamText::standard: break;
    }
    return { nullptr, nullptr };
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParamSpec& definition, const juce::String& idPrefix,
                                                           const juce::String& namePrefix)
{
    const juce::ParameterID id { idPrefix + definition.id, definition.versionHint };
    const auto name = namePrefix + definition.name;
    switch (definition.kind)
    {
        case ParamKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, name, definition.defaultValue >= 0.5);
        case ParamKind::choice:
        {
            juce::StringArray items;
            for (int i = 0; i < definition.choices.count; ++i)
                items.add (definition.choices.items[i]);
            return std::make_unique<ChoiceParameter> (id, name, items, (int) definition.defaultValue);
        }
        // These four become float parameters below; rangeOf gives logarithmic its curve and the
        // other three a straight range from min to max.
        case ParamKind::knob:
        case ParamKind::fetKnob:
        case ParamKind::linear:
        case ParamKind::logarithmic:
            break;
    }

    auto attributes = Attributes().withLabel (definition.label);
    const auto [toText, fromText] = textFunctions (definition.text);
    // The init-capture copies the function pointer because a C++17 lambda can't capture a
    // structured binding directly. The ignored int is the framework's maximum text length.
    if (toText != nullptr)
        attributes = attributes.withStringFromValueFunction ([toText = toText] (float v, int) { return toText (v); });
    if (fromText != nullptr)
        attributes = attributes.withValueFromStringFunction ([fromText = fromText] (const juce::String& t) { return fromText (t); });
    return std::make_unique<juce::AudioParameterFloat> (id, name, rangeOf (definition), (float) definition.defaultValue, attributes);
}
} // namespace

juce::String channelParamId (int set, int channelParam)
{
    // A set other than 1 counts as set 0. channelParam indexes the table directly, so callers must
    // keep it from 0 to below numChannelParams.
    return juce::String (channelSetIdPrefixes[set == 1 ? 1 : 0]) + channelParamSpecs[(size_t) channelParam].id;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    const auto addChannelParams = [&layout] (int from, int to) {
        for (size_t set = 0; set < 2; ++set)
            for (int i = from; i < to; ++i)
                layout.add (makeParameter (channelParamSpecs[(size_t) i], channelSetIdPrefixes[set], channelSetNamePrefixes[set]));
    };
    addChannelParams (0, firstLateChannelParam);
    for (const auto& definition : engineParamSpecs)
        layout.add (makeParameter (definition, {}, {}));
    // Added last, these leave the indices of the parameters above unchanged. The order matters to
    // hosts that address parameters by index, and getStateInformation sorts the saved state by it.
    addChannelParams (firstLateChannelParam, numChannelParams);
    return layout;
}

} // namespace korvel
