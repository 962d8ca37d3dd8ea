/*
 * Writes randomised presets into a temporary folder and deletes it on destruction, so the paths
 * from files() are good only while this object lives.
 */
#include "soak/UserPresets.h"

#include "presets/PresetFile.h"

namespace korvel::soak
{

UserPresets::UserPresets (KorvelProcessor& processor, SoakRandom& random, int count)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("korvel-soak-presets", {}, false))
{
    folder.createDirectory();
    const auto& parameters = processor.getSnapshotParams();
    for (int i = 0; i < count; ++i)
    {
        // Parameter values are normalised, so 0 to 1 spans each one's whole range.
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost ((float) random.uniform());
        const auto file = folder.getChildFile ("Soak " + juce::String (i + 1) + ".xml");
        // A failed write is skipped, so the list can be shorter than count.
        if (presetfile::write (file, parameters))
            written.push_back (file);
    }
}

UserPresets::~UserPresets()
{
    folder.deleteRecursively();
}

} // namespace korvel::soak
