/*
 * Turns the text given for a preset into settings on a processor. findNamedPreset tries an
 * existing file first and a factory name second, and returns either a table position or a parsed
 * list of values, so lookup errors surface before a processor is involved. applyNamedPreset then
 * acts on whichever of the two is set. presetMenuListing stands apart and renders the preset menu
 * as text.
 */
#include "render/RenderPresets.h"

#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/Utf8Validation.h"
#include "presets/PresetFile.h"
#include "presets/PresetLoading.h"
#include "presets/PresetMenu.h"

namespace korvel::render
{
namespace
{
// The size is checked before loading, so an oversized file never reaches memory; one of exactly
// maxFileBytes still passes. The result has no factory position, which is how applyNamedPreset
// recognises a user preset.
std::optional<NamedPreset> readPresetFile (const juce::File& file, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (file.getSize() > presetfile::maxFileBytes)
    {
        error = "preset file is too large to be a preset: " + path;
        return std::nullopt;
    }
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
    {
        error = "cannot read preset file: " + path;
        return std::nullopt;
    }
    // The loader refuses both alike; telling them apart here says what to fix.
    if (! isValidUtf8 (data.getData(), data.getSize()))
    {
        error = "preset file is not valid UTF-8 text: " + path;
        return std::nullopt;
    }
    auto values = presetfile::parse (data.getData(), data.getSize());
    if (! values)
    {
        error = "preset file is not valid XML: " + path;
        return std::nullopt;
    }
    return NamedPreset { std::nullopt, userPresetName (file), std::move (*values) };
}

std::optional<size_t> factoryPositionNamed (const juce::String& name)
{
    const auto& table = factoryPresets();
    for (size_t i = 0; i < table.size(); ++i)
        if (juce::String::fromUTF8 (table[i].name.c_str()) == name)
            return i;
    return std::nullopt;
}

// Factory names contain "/" too ("Mid/Side Wide Air"), so only text that is no factory name
// is judged by its looks.
bool looksLikeAPath (const juce::String& text)
{
    return text.containsChar ('/') || text.endsWithIgnoreCase (".xml");
}
} // namespace

std::optional<NamedPreset> findNamedPreset (const juce::String& nameOrFile, juce::String& error)
{
    // Empty text resolves to the working directory itself, so without the isNotEmpty tests an
    // empty name would be reported as a folder.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    if (nameOrFile.isNotEmpty() && file.existsAsFile())
        return readPresetFile (file, error);
    if (const auto position = factoryPositionNamed (nameOrFile))
        return NamedPreset { position, {}, {} };

    if (nameOrFile.isNotEmpty() && file.isDirectory())
        error = "preset path is a folder, not a file: " + file.getFullPathName();
    else if (looksLikeAPath (nameOrFile))
        error = "preset file not found: " + file.getFullPathName();
    else
        error = "unknown preset: \"" + nameOrFile + "\" (--list-presets shows the names)";
    return std::nullopt;
}

void applyNamedPreset (KorvelProcessor& processor, const NamedPreset& preset)
{
    // Tests whether a position is present, not its value: position 0 is a valid factory preset.
    if (preset.factoryPosition)
        loadFactoryPreset (processor, *preset.factoryPosition);
    else
        applyPreset (processor, preset.name, preset.values);
}

juce::String presetMenuListing (const juce::File& folder)
{
    const auto menu = PresetMenu::build (folder);
    juce::String text;
    for (const auto& entry : menu.getEntries())
    {
        // IDs are padded to five characters, so 7 and 1234 end in the same column and the names
        // line up.
        if (entry.isHeading)
            text << "[" << entry.text << "]\n";
        else
            text << juce::String (entry.itemId).paddedLeft (' ', 5) << "  " << entry.text << "\n";
    }
    return text;
}

} // namespace korvel::render
