#pragma once

#include <juce_core/juce_core.h>

namespace korvel
{

// Where a loaded preset came from, as hosts' preset browsers name it: a factory preset by its
// name, or a user preset file by its full path.
struct PresetLocation
{
    enum class Kind
    {
        factory,
        file
    };

    Kind kind = Kind::factory;
    juce::String key;
};

} // namespace korvel
