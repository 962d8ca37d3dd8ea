#include "render/ProcessorSetup.h"
#include "core/plugin/KorvelProcessor.h"
#include "render/ParameterValues.h"
#include "render/RenderPresets.h"

#include <limits>

namespace korvel::render
{
namespace
{
juce::String loadState (KorvelProcessor& processor, const juce::File& file)
{
    if (! file.existsAsFile())
        return "state file not found: " + file.getFullPathName();
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return "cannot read state file: " + file.getFullPathName();
    const int before = processor.stateVersion.load();
    if (data.getSize() <= (size_t) std::numeric_limits<int>::max())
        processor.setStateInformation (data.getData(), (int) data.getSize());
    if (processor.stateVersion.load() == before)
        return "not a saved KORVEL state: " + file.getFullPathName();
    return {};
}
} // namespace

juce::String applySettings (KorvelProcessor& processor, const RenderOptions& options)
{
    if (options.stateIn)
        if (auto error = loadState (processor, *options.stateIn); error.isNotEmpty())
            return error;
    if (options.preset)
        if (auto error = applyNamedPreset (processor, *options.preset); error.isNotEmpty())
            return error;
    for (const auto& [id, text] : options.settings)
    {
        auto* parameter = processor.getState().getParameter (id);
        if (parameter == nullptr)
            return "unknown parameter ID: " + id;
        juce::String error;
        const auto value = normalisedValueFor (*parameter, text, error);
        if (! value)
            return error;
        parameter->setValueNotifyingHost (*value);
    }
    return {};
}

} // namespace korvel::render
