#include "render/ParameterValues.h"
#include "core/plugin/FetKnobMapping.h"

#include <cmath>
#include <cstring>

namespace korvel::render
{

const ParamSpec* specOf (const juce::String& id)
{
    for (const auto& spec : engineParamSpecs)
        if (id == spec.id)
            return &spec;
    for (const char* prefix : channelSetIdPrefixes)
        if (id.startsWith (prefix))
            for (const auto& spec : channelParamSpecs)
                if (id.substring ((int) std::strlen (prefix)) == spec.id)
                    return &spec;
    return nullptr;
}

NumberRange numberRangeOf (const ParamSpec& spec)
{
    switch (spec.text)
    {
        case ParamText::fetGain:
            // Below the knob's lowest finite value there is only "off".
            return { fetknob::lowOffset, fetknob::gainDb (spec.max), fetknob::gainDb (spec.defaultValue), true, "dB" };
        case ParamText::fetAttack:
            return { fetknob::attackDisplay (spec.min), fetknob::attackDisplay (spec.max),
                     fetknob::attackDisplay (spec.defaultValue), false, "" };
        case ParamText::fetRelease:
            return { fetknob::releaseDisplay (spec.min), fetknob::releaseDisplay (spec.max),
                     fetknob::releaseDisplay (spec.defaultValue), false, "" };
        default: return { spec.min, spec.max, spec.defaultValue, false, spec.label };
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
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || std::isnan (v))
        return std::nullopt;
    return v;
}

std::optional<float> normalisedValueFor (juce::RangedAudioParameter& p, const juce::String& text, juce::String& error)
{
    const auto id = p.getParameterID();
    const auto* spec = specOf (id);
    if (spec == nullptr)
    {
        error = "unknown parameter ID: " + id;
        return std::nullopt;
    }

    if (spec->kind == ParamKind::choice)
    {
        const auto items = p.getAllValueStrings();
        const int index = items.indexOf (text.trim(), true);
        if (index >= 0)
            return p.convertTo0to1 ((float) index);
        error = "unknown choice for " + id + ": " + text + " (one of: " + items.joinIntoString (", ") + ")";
        return std::nullopt;
    }
    if (spec->kind == ParamKind::toggle)
    {
        const auto t = text.trim().toLowerCase();
        if (t == "on" || t == "1" || t == "true")
            return 1.0f;
        if (t == "off" || t == "0" || t == "false")
            return 0.0f;
        error = "expected On or Off for " + id + ": " + text;
        return std::nullopt;
    }

    const auto range = numberRangeOf (*spec);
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
    switch (spec->text)
    {
        case ParamText::fetGain: return std::isinf (v) ? 0.0f : (float) fetknob::gainPositionFromDb (v);
        case ParamText::fetAttack: return (float) fetknob::attackPositionFromDisplay (v);
        case ParamText::fetRelease: return (float) fetknob::releasePositionFromDisplay (v);
        default: return p.convertTo0to1 ((float) v);
    }
}

} // namespace korvel::render
