/*
 * Only puts a path together and creates nothing on disk, so callers can't assume that the folder
 * exists.
 */
#include "presets/PresetFolder.h"

namespace korvel
{

juce::File presetFolder()
{
    static constexpr const char* relativePath = "BRELLOW AUDIO/KorvelEQ/Presets";
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (base == juce::File())
        base = juce::File::getCurrentWorkingDirectory();
    return base.getChildFile (relativePath);
}

} // namespace korvel
