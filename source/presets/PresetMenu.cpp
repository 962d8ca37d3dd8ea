/*
 * Builds the preset menu as one flat list and maps item IDs back to what lies behind them. Factory
 * presets take the IDs from 1 up in table order, user files those from firstUserItemId up in
 * sorted order. A user ID therefore has meaning only for the menu it came from: after another
 * build with a changed folder it can stand for a different file.
 */
#include "presets/PresetMenu.h"

#include "presets/FactoryPresets.h"

#include <algorithm>

namespace korvel
{

const juce::String PresetMenu::userHeading { "User" };

PresetMenu PresetMenu::build (const juce::File& folder)
{
    PresetMenu menu;
    const auto& table = factoryPresets();
    // Starts as a text no category has, so the first entry's empty category adds no heading.
    juce::String category = "-";
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto entryCategory = juce::String::fromUTF8 (table[i].category.c_str());
        if (entryCategory != category)
        {
            category = entryCategory;
            if (category.isNotEmpty())
                menu.entries.push_back ({ true, category, 0 });
        }
        // The ID comes from the table position, not from the place in entries, so headings do not
        // shift it.
        menu.entries.push_back ({ false, juce::String::fromUTF8 (table[i].name.c_str()), factoryItemId (i) });
    }

    menu.userFiles = listUserPresetFiles (folder);
    if (! menu.userFiles.empty())
        menu.entries.push_back ({ true, userHeading, 0 });
    for (size_t i = 0; i < menu.userFiles.size(); ++i)
        menu.entries.push_back ({ false, userPresetName (menu.userFiles[i]), firstUserItemId + (int) i });
    return menu;
}

int PresetMenu::findItemId (const juce::String& name) const
{
    // Factory items come before user files, so a user preset sharing a factory preset's name
    // resolves to the factory one.
    for (const auto& entry : entries)
        if (! entry.isHeading && entry.text == name)
            return entry.itemId;
    return 0;
}

const juce::File* PresetMenu::findUserFile (int itemId) const
{
    if (itemId < firstUserItemId)
        return nullptr;
    const auto index = (size_t) (itemId - firstUserItemId);
    return index < userFiles.size() ? &userFiles[index] : nullptr;
}

int factoryItemId (size_t tablePosition)
{
    return (int) tablePosition + 1;
}

int factoryTablePosition (int itemId)
{
    // With a table of 3 presets, IDs 1 to 3 give 0 to 2, while 0 and 4 give -1.
    return itemId >= 1 && (size_t) itemId <= factoryPresets().size() ? itemId - 1 : -1;
}

std::vector<juce::File> listUserPresetFiles (const juce::File& folder)
{
    auto found = folder.findChildFiles (juce::File::findFiles, false, "*.xml");
    std::vector<juce::File> files (found.begin(), found.end());
    // IDs follow this order, so it must not depend on how the file system lists the folder.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compare (b.getFullPathName()) < 0;
    });
    return files;
}

juce::String userPresetName (const juce::File& file)
{
    return file.getFileNameWithoutExtension();
}

} // namespace korvel
