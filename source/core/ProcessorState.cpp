/*
 * Saves the parameters as binary-wrapped XML and restores them, ignoring data that does not parse
 * or has a different root tag.
 */
#include "core/KorvelProcessor.h"

namespace korvel
{

void KorvelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void KorvelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    // The flag spans only the replacement; the version rises once the new state is in place.
    stateLoading.store (true);
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
    stateLoading.store (false);
    ++stateVersion;
    prepareStandbyEngine();
}

} // namespace korvel
