/*
 * Builds the text table of parameters. Each spec becomes a Row of strings, channel parameters once
 * per channel set and engine parameters once; the column widths are then measured over the
 * finished rows before any text is joined.
 */
#include "render/ParameterListing.h"
#include "render/ParameterValues.h"

#include <cmath>
#include <vector>

namespace korvel::render
{
namespace
{
struct Row
{
    juce::String id, name, values, defaultValue, unit;
};

// Short and exact enough to type back: two decimals at most, no trailing zeros.
juce::String plainNumber (double v)
{
    if (std::isinf (v))
        return v < 0 ? "-inf" : "inf";
    auto text = juce::String (v, 2);
    // Zeros are trimmed only after a decimal point, or "100" would shrink to "1". So 20.00 becomes
    // "20" and 1.50 becomes "1.5".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative such as -0.001 rounds to "-0.00" and is trimmed to "-0", which is shown as
    // "0".
    return text == "-0" ? juce::String ("0") : text;
}

Row rowOf (const ParamSpec& definition, const char* idPrefix, const char* namePrefix)
{
    Row row { juce::String (idPrefix) + definition.id, juce::String (namePrefix) + definition.name, {}, {}, {} };
    switch (definition.kind)
    {
        case ParamKind::toggle:
            row.values = "Off | On";
            row.defaultValue = definition.defaultValue >= 0.5 ? "On" : "Off";
            return row;
        case ParamKind::choice:
        {
            juce::StringArray items;
            for (int i = 0; i < definition.choices.count; ++i)
                items.add (definition.choices.items[i]);
            row.values = items.joinIntoString (" | ");
            row.defaultValue = items[choiceIndex ((float) definition.defaultValue, definition)];
            return row;
        }
        // The numeric kinds share the code after the switch, where numberRangeOf supplies limits,
        // default and unit.
        case ParamKind::knob:
        case ParamKind::fetKnob:
        case ParamKind::linear:
        case ParamKind::logarithmic: break;
    }
    const auto range = numberRangeOf (definition);
    row.values = (range.takesMinusInfinity ? "-inf, " : "") + plainNumber (range.low) + " .. " + plainNumber (range.high);
    row.defaultValue = plainNumber (range.defaultValue);
    row.unit = range.unit;
    return row;
}

juce::String padded (const juce::String& text, int width)
{
    // Keeps at least two spaces after the text, even when it is as long as the column.
    return text + juce::String::repeatedString (" ", std::max (2, width - text.length()));
}
} // namespace

juce::String parameterListing()
{
    // The headings are an ordinary first row, so they count towards the widths and line up with
    // the values.
    std::vector<Row> rows { { "ID", "NAME", "VALUES", "DEFAULT", "UNIT" } };
    // One index serves both prefix arrays, so the id and name prefixes must stay in the same order
    // and number.
    for (size_t set = 0; set < channelSetIdPrefixes.size(); ++set)
        for (const auto& definition : channelParamSpecs)
            rows.push_back (rowOf (definition, channelSetIdPrefixes[set], channelSetNamePrefixes[set]));
    for (const auto& definition : engineParamSpecs)
        rows.push_back (rowOf (definition, "", ""));

    // The values last: the longest choice lists then run on at the end of their own line.
    int idWidth = 0, nameWidth = 0, defaultWidth = 0, unitWidth = 0;
    for (const auto& row : rows)
    {
        // The 2 is the gap between columns: if the longest id has 10 characters the column is 12
        // wide, and the heading "ID" is followed by 10 spaces.
        idWidth = std::max (idWidth, row.id.length() + 2);
        nameWidth = std::max (nameWidth, row.name.length() + 2);
        defaultWidth = std::max (defaultWidth, row.defaultValue.length() + 2);
        unitWidth = std::max (unitWidth, row.unit.length() + 2);
    }
    juce::String text;
    for (const auto& row : rows)
        text << padded (row.id, idWidth) << padded (row.name, nameWidth) << padded (row.defaultValue, defaultWidth)
             << padded (row.unit, unitWidth) << row.values << "\n";
    return text;
}

} // namespace korvel::render
