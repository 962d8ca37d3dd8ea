#pragma once

// User preset files for the soak to load: random settings written as the editor's "Save" writes
// them, in a temporary folder that goes when the soak ends.

#include "core/plugin/KorvelProcessor.h"
#include "soak/SoakRandom.h"

#include <vector>

namespace korvel::soak
{

class UserPresets
{
public:
    // Writes `count` presets from the processor after setting every preset-controlled parameter
    // at random; the processor keeps the last one's settings.
    UserPresets (KorvelProcessor& processor, SoakRandom& random, int count);
    ~UserPresets();

    const std::vector<juce::File>& files() const noexcept { return written; }

private:
    juce::File folder;
    std::vector<juce::File> written;

    JUCE_DECLARE_NON_COPYABLE (UserPresets)
};

} // namespace korvel::soak
