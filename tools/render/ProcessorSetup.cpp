#include "render/ProcessorSetup.h"
#include "core/plugin/KorvelProcessor.h"
#include "render/ParameterValues.h"
#include "render/RenderPresets.h"

#include <limits>

namespace korvel::render
{
namespace
{
std::optional<juce::MemoryBlock> readStateFile (const juce::File& file, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "state file not found: " + file.getFullPathName();
        return std::nullopt;
    }
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
    {
        error = "cannot read state file: " + file.getFullPathName();
        return std::nullopt;
    }
    return data;
}

// The processor applies a state whole or not at all; it says which by counting the loads.
bool loadState (KorvelProcessor& processor, const juce::MemoryBlock& data)
{
    const int before = processor.stateVersion.load();
    if (data.getSize() <= (size_t) std::numeric_limits<int>::max())
        processor.setStateInformation (data.getData(), (int) data.getSize());
    return processor.stateVersion.load() != before;
}

struct Setting
{
    juce::RangedAudioParameter* parameter;
    float value;
};

std::optional<std::vector<Setting>> readSettings (KorvelProcessor& processor, const RenderOptions& options,
                                                  juce::String& error)
{
    std::vector<Setting> settings;
    for (const auto& [id, text] : options.settings)
    {
        auto* parameter = processor.getState().getParameter (id);
        if (parameter == nullptr)
        {
            error = "unknown parameter ID: " + id;
            return std::nullopt;
        }
        const auto value = normalisedValueFor (*parameter, text, error);
        if (! value)
            return std::nullopt;
        settings.push_back ({ parameter, *value });
    }
    return settings;
}
} // namespace

juce::String applySettings (KorvelProcessor& processor, const RenderOptions& options)
{
    // Everything is read and checked before anything is applied, so that a refused setting leaves
    // the processor as it was. The state goes first: its load is the one step that can still be
    // refused, and then it has changed nothing.
    juce::String error;
    std::optional<juce::MemoryBlock> state;
    if (options.stateIn && ! (state = readStateFile (*options.stateIn, error)))
        return error;
    std::optional<NamedPreset> preset;
    if (options.preset && ! (preset = findNamedPreset (*options.preset, error)))
        return error;
    const auto settings = readSettings (processor, options, error);
    if (! settings)
        return error;

    if (state && ! loadState (processor, *state))
        return "not a saved KORVEL state: " + options.stateIn->getFullPathName();
    if (preset)
        applyNamedPreset (processor, *preset);
    for (const auto& setting : *settings)
        setting.parameter->setValueNotifyingHost (setting.value);
    return {};
}

} // namespace korvel::render
