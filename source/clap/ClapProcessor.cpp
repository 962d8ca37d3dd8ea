#include "clap/ClapProcessor.h"

#include "clap/PresetDiscovery.h"
#include "presets/PresetLoading.h"

#include <clap/factory/preset-discovery.h>

namespace korvel
{

bool ClapProcessor::presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) noexcept
{
    const juce::ScopedValueSetter<bool> fromHost (loadingForHost, true);
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
    {
        if (const auto position = clappresets::factoryPresetForLoadKey (loadKey))
            return loadFactoryPreset (*this, *position);
        reportPresetLoadError (locationKind, location, loadKey, 0, "no factory preset has this load key");
        return false;
    }
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location != nullptr)
    {
        const auto path = juce::String::fromUTF8 (location);
        if (juce::File::isAbsolutePath (path) && loadPresetFile (*this, juce::File (path)))
            return true;
        reportPresetLoadError (locationKind, location, loadKey, 0, "not a readable KORVEL preset file");
        return false;
    }
    reportPresetLoadError (locationKind, location, loadKey, 0, "unknown preset location");
    return false;
}

void ClapProcessor::presetLoaded (const PresetLocation& where)
{
    KorvelProcessor::presetLoaded (where);
    if (loadingForHost)
        return;
    if (where.kind == PresetLocation::Kind::factory)
        reportPresetLoaded (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, where.key.toRawUTF8());
    else
        reportPresetLoaded (CLAP_PRESET_DISCOVERY_LOCATION_FILE, where.key.toRawUTF8(), nullptr);
}

} // namespace korvel
