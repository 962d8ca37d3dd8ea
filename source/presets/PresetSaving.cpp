/*
 * Writes the current parameter values to a preset file and opens the dialog that picks it. The two
 * functions do not call each other: the caller joins them through onChosen.
 */
#include "presets/PresetSaving.h"

#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/StateFormat.h"
#include "presets/PresetFile.h"
#include "presets/PresetMenu.h"

namespace korvel
{

bool savePresetFile (KorvelProcessor& processor, const juce::File& chosen)
{
    const auto file = chosen.withFileExtension (".xml");
    if (! presetfile::write (file, processor.getSnapshotParams()))
        return false;
    // The state changes only once the file is written. The name is taken from the file with the
    // forced extension, so it matches the one the menu shows after a rebuild.
    processor.setStateProperty (stateformat::presetAttribute, userPresetName (file));
    processor.markPresetReference();
    return true;
}

void launchSavePresetDialog (std::unique_ptr<juce::FileChooser>& chooser, const juce::File& folder,
                             std::function<void (const juce::File&)> onChosen)
{
    folder.createDirectory(); // a failure shows up as a failed save
    chooser = std::make_unique<juce::FileChooser> ("Save preset", folder.getChildFile ("My Preset.xml"), "*.xml");
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    // This returns while the dialog is still open, so the chooser has to live on in the caller's
    // pointer.
    chooser->launchAsync (flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& dialog) {
        const auto chosen = dialog.getResult();
        if (chosen != juce::File() && onChosen)
            onChosen (chosen);
    });
}

} // namespace korvel
