/*
 * Applies a preset chosen by text to a processor, and lists the menu of presets. A lookup tries a
 * file on disk first, then the factory table, and once neither has applied a preset it picks the
 * error that fits the text. An empty string means the preset was applied; anything else is the
 * error line.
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
// Every check returns before applyPreset, so a refused file leaves the processor as it was.
juce::String applyPresetFile (KorvelProcessor& processor, const juce::File& file)
{
    const auto path = file.getFullPathName();
    // Tested before loading, so an oversized file is not read into memory.
    if (file.getSize() > presetfile::maxFileBytes)
        return "preset file is too large to be a preset: " + path;
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return "cannot read preset file: " + path;
    // The loader refuses both alike; telling them apart here says what to fix.
    if (! isValidUtf8 (data.getData(), data.getSize()))
        return "preset file is not valid UTF-8 text: " + path;
    const auto values = presetfile::parse (data.getData(), data.getSize());
    if (! values)
        return "preset file is not valid XML: " + path;
    applyPreset (processor, userPresetName (file), *values);
    return {};
}

// Matches case exactly; 0 means no match, hence the caller's test for an ID above 0.
int factoryItemIdNamed (const juce::String& name)
{
    const auto& table = factoryPresets();
    for (size_t i = 0; i < table.size(); ++i)
        if (juce::String::fromUTF8 (table[i].name.c_str()) == name)
            return factoryItemId (i);
    return 0;
}

// Factory names contain "/" too ("Mid/Side Wide Air"), so only text that is no factory name
// is judged by its looks.
bool looksLikeAPath (const juce::String& text)
{
    return text.containsChar ('/') || text.endsWithIgnoreCase (".xml");
}
} // namespace

juce::String applyNamedPreset (KorvelProcessor& processor, const juce::String& nameOrFile)
{
    // An absolute path replaces the working directory. Empty text gives that directory itself, so
    // the disk tests below exclude it and it ends as an unknown preset.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    if (nameOrFile.isNotEmpty() && file.existsAsFile())
        return applyPresetFile (processor, file);

    if (const int itemId = factoryItemIdNamed (nameOrFile); itemId > 0)
    {
        // Factory IDs never reach the user list, so an empty menu serves.
        if (loadPreset (processor, PresetMenu {}, itemId))
            return {};
    }
    // Precedes the path test because a folder called "presets" has no slash or .xml and would be
    // reported as an unknown name.
    if (nameOrFile.isNotEmpty() && file.isDirectory())
        return "preset path is a folder, not a file: " + file.getFullPathName();
    if (looksLikeAPath (nameOrFile))
        return "preset file not found: " + file.getFullPathName();
    return "unknown preset: \"" + nameOrFile + "\" (--list-presets shows the names)";
}

juce::String presetMenuListing (const juce::File& folder)
{
    const auto menu = PresetMenu::build (folder);
    juce::String text;
    for (const auto& entry : menu.getEntries())
    {
        // ID 12 prints as three spaces, "12", two spaces and the name.
        if (entry.isHeading)
            text << "[" << entry.text << "]\n";
        else
            text << juce::String (entry.itemId).paddedLeft (' ', 5) << "  " << entry.text << "\n";
    }
    return text;
}

} // namespace korvel::render
