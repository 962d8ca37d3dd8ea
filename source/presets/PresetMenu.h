#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvel
{

// One line of the preset menu: a section heading (item ID 0) or a selectable preset.
struct PresetMenuEntry
{
    bool isHeading = false;
    juce::String text;
    int itemId = 0;
};

// The preset menu as data, for a combo box to render: "Default", the factory presets under
// their category headings, then "User" with the files of the preset folder.
class PresetMenu
{
public:
    static constexpr int firstUserItemId = 1000;
    static const juce::String userHeading;

    // Lists the folder's "*.xml" files now; the list stays as it is until the next build.
    static PresetMenu build (const juce::File& folder);

    const std::vector<PresetMenuEntry>& getEntries() const noexcept { return entries; }
    const std::vector<juce::File>& getUserFiles() const noexcept { return userFiles; }

    // The first item showing this text, or 0: the box then shows the text with no item selected.
    int findItemId (const juce::String& name) const;

    // The user file behind an item ID; nullptr for factory IDs and IDs with no file.
    const juce::File* findUserFile (int itemId) const;

private:
    std::vector<PresetMenuEntry> entries;
    std::vector<juce::File> userFiles;
};

// The menu ID of a factory preset by its table position, and back (-1 when not a factory ID).
int factoryItemId (size_t tablePosition);
int factoryTablePosition (int itemId);

// The "*.xml" files directly in the folder, sorted by full path code point by code point.
std::vector<juce::File> listUserPresetFiles (const juce::File& folder);

// A user preset's name: its file name without folder and extension.
juce::String userPresetName (const juce::File& file);

} // namespace korvel
