/*
 * Turns a preset from the factory table, a file or a menu choice into parameter changes on the
 * processor. Each route ends in applyPreset(), which works out a complete set of targets before
 * moving anything, and then reports the preset's source through presetLoaded().
 */
#include "presets/PresetLoading.h"

#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/ParameterWrite.h"
#include "core/plugin/StateFormat.h"
#include "presets/PresetFile.h"

#include <cmath>
#include <map>

namespace korvel
{
namespace
{
// Normalised targets for the preset-controlled parameters, in their order.
std::vector<float> targetValues (const stateformat::ParameterList& parameters, const std::vector<PresetValue>& values)
{
    std::vector<float> targets;
    std::map<std::string, size_t> indexOf;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        targets.push_back (parameters[i]->getDefaultValue());
        indexOf[parameters[i]->getParameterID().toStdString()] = i;
    }
    for (const auto& pair : values)
    {
        const auto found = indexOf.find (pair.key);
        // An unknown ID or a non-finite value leaves the target alone, so it keeps the default or
        // what an earlier pair gave.
        if (found != indexOf.end() && std::isfinite (pair.value))
            targets[found->second] = parameters[found->second]->convertTo0to1 (pair.value);
    }
    return targets;
}
} // namespace

juce::String currentPresetName (KorvelProcessor& processor)
{
    const auto name = processor.getPresetName();
    return name.isEmpty() ? juce::String ("Default") : name;
}

void applyPreset (KorvelProcessor& processor, const juce::String& name, const std::vector<PresetValue>& values)
{
    const auto& parameters = processor.getSnapshotParams();
    const auto targets = targetValues (parameters, values);

    // Edits made before the load are closed and recorded first; otherwise they would merge into
    // the load's undo step.
    processor.flushGesture();
    processor.recordSnapshot();
    for (size_t i = 0; i < parameters.size(); ++i)
        moveParameter (*parameters[i], targets[i], AsGesture::yes);
    processor.setStateProperty (stateformat::presetAttribute, name);
    // Closes the gesture the parameter changes opened, so the whole load is one entry.
    processor.flushGesture();
    processor.recordSnapshot();
    processor.markPresetReference();
}

bool loadFactoryPreset (KorvelProcessor& processor, size_t tablePosition)
{
    const auto& table = factoryPresets();
    if (tablePosition >= table.size())
        return false;
    const auto& preset = table[tablePosition];
    const auto name = juce::String::fromUTF8 (preset.name.c_str());
    applyPreset (processor, name, expandPresetKeys (preset.values));
    processor.presetLoaded ({ PresetLocation::Kind::factory, name });
    return true;
}

bool loadPresetFile (KorvelProcessor& processor, const juce::File& file)
{
    const auto values = presetfile::read (file);
    // This tests whether the read succeeded, not whether it found pairs: a readable file with none
    // still loads and resets the parameters to defaults.
    if (! values)
        return false;
    applyPreset (processor, userPresetName (file), *values);
    processor.presetLoaded ({ PresetLocation::Kind::file, file.getFullPathName() });
    return true;
}

bool loadPreset (KorvelProcessor& processor, const PresetMenu& menu, int itemId)
{
    // Position 0 is a valid preset, so the test is against negative values, which mean the ID is
    // not a factory one.
    if (const int position = factoryTablePosition (itemId); position >= 0)
        return loadFactoryPreset (processor, (size_t) position);
    if (const auto* file = menu.findUserFile (itemId))
        return loadPresetFile (processor, *file);
    return false;
}

} // namespace korvel
