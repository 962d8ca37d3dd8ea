#include "core/plugin/KorvelProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"

// The processor's program list: the factory presets, loaded through the panel's own load.
namespace korvel
{

int KorvelProcessor::getNumPrograms()
{
    return (int) factoryPresets().size();
}

const juce::String KorvelProcessor::getProgramName (int index)
{
    const auto& table = factoryPresets();
    return index >= 0 && (size_t) index < table.size() ? juce::String::fromUTF8 (table[(size_t) index].name.c_str())
                                                       : juce::String();
}

// A user preset or edited settings have no program of their own; the first, "Default", stands in.
int KorvelProcessor::getCurrentProgram()
{
    const auto position = findFactoryPreset (currentPresetName (*this).toStdString());
    return position ? (int) *position : 0;
}

void KorvelProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= getNumPrograms())
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        pendingProgram.store (-1);
        loadFactoryPreset (*this, (size_t) index);
        return;
    }
    // LV2 hosts restore a preset's program from threads of their own, and on Linux the VST3
    // wrapper has a message thread of its own until a window opens. The load waits for the
    // message thread: made on the host's thread, its changes would reach a VST3 host only with
    // the next audio block, after any state the host restores first.
    pendingProgram.store (index);
    programLoad.triggerAsyncUpdate();
}

void KorvelProcessor::loadPendingProgram()
{
    // Held across the load, so that a state arriving meanwhile either waits for it and replaces
    // it or finds nothing left to load.
    const juce::ScopedLock lock (stateTreeLock);
    if (const int index = pendingProgram.exchange (-1); index >= 0)
        loadFactoryPreset (*this, (size_t) index);
}

} // namespace korvel
