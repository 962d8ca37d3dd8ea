#pragma once

#include "core/plugin/KorvelProcessor.h"

#include <clap-juce-extensions/clap-juce-extensions.h>

namespace korvel
{

// The processor with what the CLAP wrapper asks of it beyond the framework: the control-surface
// pages and loading the presets the preset discovery lists. Other formats never ask. The small
// base comes first: the undefined-behaviour sanitizer takes a base far inside the object (the
// processor holds its engines) for a broken one.
class ClapProcessor : public clap_juce_extensions::clap_juce_audio_processor_capabilities,
                      public KorvelProcessor
{
public:
    bool supportsRemoteControls() const noexcept override { return true; }
    uint32_t remoteControlsPageCount() noexcept override;
    bool remoteControlsPageFill (uint32_t pageIndex, juce::String& sectionName, uint32_t& pageId,
                                 juce::String& pageName,
                                 std::array<juce::AudioProcessorParameter*, CLAP_REMOTE_CONTROLS_COUNT>& params) noexcept override;

    bool supportsPresetLoad() const noexcept override { return true; }
    // The wrapper reports a load it asked for to the host itself.
    bool presetLoadFromLocation (uint32_t locationKind, const char* location, const char* loadKey) noexcept override;

    // Loads from the panel reach the host's preset browser as well.
    void presetLoaded (const PresetLocation& where) override;

private:
    bool loadingForHost = false;
};

} // namespace korvel
