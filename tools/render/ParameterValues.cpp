/*
 * Turns the text of a setting into the 0..1 value a host parameter takes, or into an error line.
 * normalisedValueFor looks up the parameter's table row with definitionOf, and the row's kind
 * decides whether the text is matched as a choice, read as a switch or parsed as a number. Numbers
 * pass through strictNumber, are checked against numberRangeOf in the displayed units and only
 * then converted. The parameter itself is not changed here; applying the result is left to the
 * caller.
 */
#include "render/ParameterValues.h"
#include "core/plugin/FetKnobMapping.h"

#include <cmath>
#include <cstring>

namespace korvel::render
{

// Engine rows are compared with the whole ID first. For channel rows the prefix is cut off and the
// rest must match exactly: with the prefix "l_", "l_low_cut" finds the row "low_cut".
const ParamSpec* definitionOf (const juce::String& id)
{
    for (const auto& definition : engineParamSpecs)
        if (id == definition.id)
            return &definition;
    for (const char* prefix : channelSetIdPrefixes)
        if (id.startsWith (prefix))
            for (const auto& definition : channelParamSpecs)
                if (id.substring ((int) std::strlen (prefix)) == definition.id)
                    return &definition;
    return nullptr;
}

NumberRange numberRangeOf (const ParamSpec& definition)
{
    switch (definition.text)
    {
        case ParamText::fetGain:
            // Below the knob's lowest finite value there is only "off".
            return { fetknob::lowOffset, fetknob::gainDb (definition.max), fetknob::gainDb (definition.defaultValue), true, "dB" };
        case ParamText::fetAttack:
            return { fetknob::attackDisplay (definition.min), fetknob::attackDisplay (definition.max),
                     fetknob::attackDisplay (definition.defaultValue), false, "" };
        case ParamText::fetRelease:
            return { fetknob::releaseDisplay (definition.min), fetknob::releaseDisplay (definition.max),
                     fetknob::releaseDisplay (definition.defaultValue), false, "" };
        default: return { definition.min, definition.max, definition.defaultValue, false, definition.label };
    }
}

std::optional<double> strictNumber (juce::String text, const juce::String& unit)
{
    text = text.trim();
    if (unit.isNotEmpty() && text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trim();
    if (text.equalsIgnoreCase ("-inf"))
        return -INFINITY;
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double v = std::strtod (utf8.c_str(), &end);
    // strtod stops at the first character it cannot use, so end has to reach the end of the
    // string: "80x" leaves it on the x and is refused. NaN does parse and needs its own test.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || std::isnan (v))
        return std::nullopt;
    return v;
}

std::optional<float> normalisedValueFor (juce::RangedAudioParameter& p, const juce::String& text, juce::String& error)
{
    const auto id = p.getParameterID();
    const auto* definition = definitionOf (id);
    if (definition == nullptr)
    {
        error = "unknown parameter ID: " + id;
        return std::nullopt;
    }

    if (definition->kind == ParamKind::choice)
    {
        const auto items = p.getAllValueStrings();
        // The match ignores case, and the position in the list is the choice's plain value, which
        // is what convertTo0to1 expects.
        const int index = items.indexOf (text.trim(), true);
        if (index >= 0)
            return p.convertTo0to1 ((float) index);
        error = "unknown choice for " + id + ": " + text + " (one of: " + items.joinIntoString (", ") + ")";
        return std::nullopt;
    }
    if (definition->kind == ParamKind::toggle)
    {
        const auto t = text.trim().toLowerCase();
        if (t == "on" || t == "1" || t == "true")
            return 1.0f;
        if (t == "off" || t == "0" || t == "false")
            return 0.0f;
        error = "expected On or Off for " + id + ": " + text;
        return std::nullopt;
    }

    const auto range = numberRangeOf (*definition);
    // Unlabelled numbers take a "dB" as well, as the knobs' boosts and cuts are.
    const auto number = strictNumber (text, range.unit.isNotEmpty() ? range.unit : juce::String ("dB"));
    if (! number)
    {
        error = "not a number for " + id + ": " + text;
        return std::nullopt;
    }
    const double v = *number;
    const bool inRange = (v >= range.low && v <= range.high) || (range.takesMinusInfinity && v == -INFINITY);
    if (! inRange)
    {
        error = "value out of range for " + id + ": " + text;
        return std::nullopt;
    }
    switch (definition->text)
    {
        // Minus infinity got past the range check through takesMinusInfinity and maps straight to
        // position 0, without going through the dB conversion.
        case ParamText::fetGain: return std::isinf (v) ? 0.0f : (float) fetknob::gainPositionFromDb (v);
        case ParamText::fetAttack: return (float) fetknob::attackPositionFromDisplay (v);
        case ParamText::fetRelease: return (float) fetknob::releasePositionFromDisplay (v);
        default: return p.convertTo0to1 ((float) v);
    }
}

} // namespace korvel::render
