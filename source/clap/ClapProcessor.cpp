/*
 * Answers the CLAP wrapper's requests for control-surface pages and preset loads. A load from the
 * host is sorted by location kind and passed to the shared preset loaders; a failure is reported
 * to the host with a message. Loads that start elsewhere arrive through presetLoaded, which tells
 * the host where the preset came from. A flag held for the length of a host load keeps the two
 * paths from reporting the same preset twice.
 */
#include "clap/ClapProcessor.h"

#include "clap/PresetDiscovery.h"
#include "core/plugin/ControlPages.h"
#include "presets/PresetLoading.h"

#include <clap/factory/preset-discovery.h>

namespace korvel
{

uint32_t ClapProcessor::remoteControlsPageCount() noexcept
{
    return (uint32_t) controlpages::pages().size();
}

// Returns false for an index past the last page and leaves the outputs untouched. Slots with an
// empty parameter ID become null, so a page may be partly filled.
bool ClapProcessor::remoteControlsPageFill (uint32_t pageIndex, juce::String& sectionName, uint32_t& pageId,
                                            juce::String& pageName,
                                            std::array<juce::AudioProcessorParameter*, CLAP_REMOTE_CONTROLS_COUNT>& params) noexcept
{
    // The loop below indexes the page's IDs by the host's slot number, so both arrays need the
    // same length.
    static_assert (controlpages::slotsPerPage == CLAP_REMOTE_CONTROLS_COUNT);
    const auto all = controlpages::pages();
    if (pageIndex >= all.size())
        return false;
    const auto& page = all[pageIndex];
    sectionName = juce::String::fromUTF8 (page.section.c_str());
    pageName = juce::String::fromUTF8 (page.name.c_str());
    pageId = page.id;
    for (size_t slot = 0; slot < params.size(); ++slot)
        params[slot] = page.parameterIds[slot].empty() ? nullptr : getState().getParameter (page.parameterIds[slot]);
    return true;
}

bool ClapProcessor::presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) noexcept
{
    // Restored on every return path, including the failures.
    const juce::ScopedValueSetter<bool> fromHost (loadingForHost, true);
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
    {
        // Tests whether a position was found, not its value, so the preset at position 0 loads
        // too.
        if (const auto position = clappresets::factoryPresetForLoadKey (loadKey))
            return loadFactoryPreset (*this, *position);
        reportPresetLoadError (locationKind, location, loadKey, 0, "no factory preset has this load key");
        return false;
    }
    if (locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location != nullptr)
    {
        const auto path = juce::String::fromUTF8 (location);
        // The absolute-path check comes first because juce::File expects a full path.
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
    // The base class handles every load; only the report to the host is skipped below.
    KorvelProcessor::presetLoaded (where);
    if (loadingForHost)
        return;
    // A factory preset is named by its load key with no location, a file by its path with no load
    // key, the same split presetLoadFromLocation reads.
    if (where.kind == PresetLocation::Kind::factory)
        reportPresetLoaded (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, where.key.toRawUTF8());
    else
        reportPresetLoaded (CLAP_PRESET_DISCOVERY_LOCATION_FILE, where.key.toRawUTF8(), nullptr);
}

} // namespace korvel
