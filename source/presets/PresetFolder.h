#pragma once

#include <juce_core/juce_core.h>

namespace korvel
{

// Where user presets live: "BRELLOW AUDIO/KorvelEQ/Presets" under the user's application-data
// folder, or under the working folder when the system names none.
juce::File presetFolder();

} // namespace korvel
