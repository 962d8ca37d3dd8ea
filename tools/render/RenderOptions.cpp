/*
 * Turns the command line into a RenderOptions, and a setting's text into the 0 to 1 value its
 * parameter takes. Parsing keeps --set pairs as plain text, since checking them needs the live
 * parameter; the renderer later passes that text to normalisedValueFor. Both steps share one
 * strict number reader and fail the same way, by filling error and returning an empty optional.
 */
#include "render/RenderOptions.h"
#include "core/plugin/ChoiceParameter.h"
#include "core/plugin/FetKnobMapping.h"

#include <cmath>

namespace korvel::render
{
namespace
{
// A whole-string number, optionally followed by the parameter's unit.
std::optional<double> strictNumber (juce::String text, const juce::String& unit)
{
    text = text.trim();
    // "-6 dB" becomes "-6". With an empty unit nothing is removed, so "48000 Hz" is refused for
    // --rate.
    if (unit.isNotEmpty() && text.endsWithIgnoreCase (unit))
        text = text.dropLastCharacters (unit.length()).trim();
    if (text.equalsIgnoreCase ("-inf"))
        return -INFINITY;
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double v = std::strtod (utf8.c_str(), &end);
    // strtod leaves end at the start of empty text, which would look like a full match, so empty
    // needs its own test. "12abc" stops after two characters and fails. Infinities pass, so
    // callers must check the range.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || std::isnan (v))
        return std::nullopt;
    return v;
}

bool isFetKnob (const juce::String& id, const char* suffix) { return id.endsWith (suffix); }
} // namespace

std::optional<float> normalisedValueFor (juce::RangedAudioParameter& p, const juce::String& text, juce::String& error)
{
    const auto id = p.getParameterID();
    auto outOfRange = [&] { error = "value out of range for " + id + ": " + text; return std::nullopt; };

    if (auto* choice = dynamic_cast<ChoiceParameter*> (&p))
    {
        const auto items = choice->getAllValueStrings();
        const int index = items.indexOf (text.trim(), true);
        if (index >= 0)
            return p.convertTo0to1 ((float) index);
        error = "unknown choice for " + id + ": " + text + " (one of: " + items.joinIntoString (", ") + ")";
        return std::nullopt;
    }
    if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
    {
        const auto t = text.trim().toLowerCase();
        if (t == "on" || t == "1" || t == "true")
            return 1.0f;
        if (t == "off" || t == "0" || t == "false")
            return 0.0f;
        error = "expected On or Off for " + id + ": " + text;
        return std::nullopt;
    }

    // A parameter without a label still accepts a "dB" suffix.
    const auto number = strictNumber (text, p.getLabel().isNotEmpty() ? p.getLabel() : juce::String ("dB"));
    if (! number)
    {
        error = "not a number for " + id + ": " + text;
        return std::nullopt;
    }
    const double v = *number;
    // These knobs are set in dB, from fetknob::lowOffset up to 0. Minus infinity is let past the
    // lower limit on purpose and maps to position 0; plus infinity fails the first test.
    if (isFetKnob (id, "fet_input") || isFetKnob (id, "fet_output"))
    {
        if (v > 0.0 || (std::isfinite (v) && v < fetknob::lowOffset))
            return outOfRange();
        return std::isinf (v) ? 0.0f : (float) fetknob::gainPositionFromDb (v);
    }
    if (isFetKnob (id, "fet_attack") || isFetKnob (id, "fet_release"))
    {
        // The dial reads 1 to 7 inclusive, so 7.5 is refused; the mapping then turns the reading
        // into a position.
        if (! (v >= 1.0 && v <= 7.0))
            return outOfRange();
        return (float) (isFetKnob (id, "fet_attack") ? fetknob::attackPositionFromDisplay (v)
                                                     : fetknob::releasePositionFromDisplay (v));
    }
    const auto& range = p.getNormalisableRange();
    // Out-of-range values are refused, not clamped, so a typing mistake cannot silently render at
    // the limit.
    if (! (v >= range.start && v <= range.end))
        return outOfRange();
    return p.convertTo0to1 ((float) v);
}

std::optional<RenderOptions> parseArguments (const juce::StringArray& args, juce::String& error)
{
    RenderOptions o;
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Advances the loop's own index, so the value is not read again as an argument. The
        // reference a was bound earlier and still names the option in the message.
        auto next = [&]() -> std::optional<juce::String> {
            if (i + 1 >= args.size())
            {
                error = a + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--set")
        {
            auto v = next();
            if (! v)
                return std::nullopt;
            if (! v->contains ("="))
            {
                error = "--set expects ID=VALUE: " + *v;
                return std::nullopt;
            }
            // Splits at the first "=", so the value may contain more of them. Its outer spaces
            // stay here and are trimmed on conversion.
            o.settings.emplace_back (v->upToFirstOccurrenceOf ("=", false, false).trim(),
                                     v->fromFirstOccurrenceOf ("=", false, false));
        }
        else if (a == "--state" || a == "--save-state")
        {
            auto v = next();
            if (! v)
                return std::nullopt;
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (*v);
            (a == "--state" ? o.stateIn : o.stateOut) = file;
        }
        else if (a == "--preset")
        {
            auto v = next();
            if (! v)
                return std::nullopt;
            o.preset = *v;
        }
        else if (a == "--list-presets")
        {
            o.listPresets = true;
        }
        else if (a == "--rate" || a == "--block")
        {
            auto v = next();
            if (! v)
                return std::nullopt;
            const auto n = strictNumber (*v, {});
            if (a == "--rate")
            {
                if (! n || ! (*n >= 8000.0 && *n <= 768000.0))
                {
                    error = "--rate must be a sample rate between 8000 and 768000 Hz: " + *v;
                    return std::nullopt;
                }
                o.rate = *n;
            }
            else
            {
                // "256.5" fails the floor test, while "1e3" is accepted as 1000. Infinity equals
                // its own floor, so the bounds are what stop it before the cast to int.
                if (! n || *n != std::floor (*n) || *n < 1.0 || *n > 65536.0)
                {
                    error = "--block must be a whole number from 1 to 65536: " + *v;
                    return std::nullopt;
                }
                o.blockSize = (int) *n;
            }
        }
        else if (a.startsWith ("--"))
        {
            // A single dash is not enough: "-x.wav" counts as a file path.
            error = "unknown option " + a;
            return std::nullopt;
        }
        else
        {
            positional.add (a);
        }
    }
    // Tested after the loop, so the option works in any position. The result has no input or
    // output set, and the caller must check listPresets before rendering.
    if (o.listPresets)
    {
        if (! positional.isEmpty())
        {
            error = "--list-presets takes no files: " + positional.joinIntoString (" ");
            return std::nullopt;
        }
        return o;
    }
    if (positional.size() != 2)
    {
        error = usage;
        return std::nullopt;
    }
    o.input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    o.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    return o;
}

} // namespace korvel::render
