/*
 * Fills the preset box from a menu built out of the folder, and loads or saves through the preset
 * functions. Saving runs from the dialog's answer through the check for an existing file to the
 * write, which rebuilds the menu so that the new file appears.
 */
#include "editor/PresetControls.h"

#include "presets/PresetLoading.h"
#include "presets/PresetSaving.h"

namespace korvel
{

PresetControls::PresetControls (KorvelProcessor& p, juce::ComboBox& box, juce::File presetFolder)
    : processor (p)
    , selector (box)
    , folder (std::move (presetFolder))
{
}

void PresetControls::rebuildMenu()
{
    menu = PresetMenu::build (folder);
    selector.clear (juce::dontSendNotification);
    for (const auto& entry : menu.getEntries())
    {
        if (entry.isHeading)
            selector.addSectionHeading (entry.text);
        else
            selector.addItem (entry.text, entry.itemId);
    }
    // Set without a notification, so that showing a name does not count as picking a preset and
    // load it again.
    selector.setText (currentPresetName (processor), juce::dontSendNotification);
}

void PresetControls::loadSelected()
{
    const int itemId = selector.getSelectedId();
    // Item IDs start above 0; 0 means that the box's text matches no item.
    if (itemId <= 0)
        return;
    // A file that fails to load changes nothing: the box then names what is loaded, not what was picked.
    loadPreset (processor, menu, itemId);
    selector.setText (currentPresetName (processor), juce::dontSendNotification);
}

void PresetControls::saveAs()
{
    launchSavePresetDialog (chooser, folder, [this] (const juce::File& chosen) { saveChosen (chosen); });
}

bool PresetControls::saveChosen (const juce::File& chosen)
{
    // The check uses the name with .xml, so choosing "Warm" finds an existing Warm.xml. An empty
    // choice stays empty and falls through to saveTo, which refuses it.
    const auto file = chosen == juce::File() ? chosen : chosen.withFileExtension (".xml");
    if (! file.existsAsFile())
        return saveTo (chosen);

    // `chosen` is captured by value because the answer arrives after this call has returned.
    question = std::make_unique<QuestionBox> ("A preset named " + userPresetName (file) + " exists. Replace it?", "Replace",
                                              "Cancel", [this, chosen] (bool replace) {
                                                  if (replace)
                                                      saveTo (chosen);
                                              });
    if (auto* window = selector.getTopLevelComponent())
        question->ask (*window);
    return false;
}

bool PresetControls::saveTo (const juce::File& chosen)
{
    if (chosen == juce::File() || ! savePresetFile (processor, chosen))
        return false;
    rebuildMenu();
    return true;
}

} // namespace korvel
