#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace korvel
{

// The values the settings had when a preset was loaded, saved or restored with a state, by the
// preset's name, so the editor can mark a preset that has been edited since. Undo can bring an
// earlier preset's name back, so every name seen keeps its values. Message thread.
class PresetReference
{
public:
    void capture (const juce::String& name, const std::vector<juce::RangedAudioParameter*>& params,
                  int32_t stateVersion)
    {
        auto& values = byName[name];
        values.resize (params.size());
        for (size_t i = 0; i < params.size(); ++i)
            values[i] = params[i]->getValue();
        capturedAt = stateVersion;
    }

    // Exact: undoing back to the preset's values clears the difference, any other value shows it.
    // A name never captured has nothing to differ from.
    bool differs (const juce::String& name, const std::vector<juce::RangedAudioParameter*>& params) const
    {
        const auto found = byName.find (name);
        if (found == byName.end())
            return false;
        const auto& values = found->second;
        if (values.size() != params.size())
            return true;
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i]->getValue() != values[i])
                return true;
        return false;
    }

    // The state version of the last capture; a state loaded since brings its own values.
    int32_t capturedAtVersion() const noexcept { return capturedAt; }

private:
    std::map<juce::String, std::vector<float>> byName;
    int32_t capturedAt = -1;
};

} // namespace korvel
