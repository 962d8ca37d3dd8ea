#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace korvel
{

class KorvelProcessor;

// Writes the current preset-controlled values to the file, with its extension forced to
// ".xml" and any existing file replaced. On success the file's name becomes the preset name
// and true is returned (the caller rebuilds its menu); on failure nothing changes.
bool savePresetFile (KorvelProcessor& processor, const juce::File& chosen);

// Opens the asynchronous save dialog on "My Preset.xml" in the folder (created if missing). The
// caller owns the chooser while it is open; onChosen gets the chosen file and is not called when
// the dialog is cancelled.
void launchSavePresetDialog (std::unique_ptr<juce::FileChooser>& chooser, const juce::File& folder,
                             std::function<void (const juce::File&)> onChosen);

} // namespace korvel
