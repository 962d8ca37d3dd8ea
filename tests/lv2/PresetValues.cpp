// korvel-preset-values NAME: the panel's load of the factory preset NAME in a fresh processor,
// one line per parameter: ID, value and default, both in the parameter's own units. The jalv
// test holds what the plug-in announces to jalv after jalv loads the preset against it.
#include "core/plugin/KorvelProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetLoading.h"

#include <cstdio>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto position = argc == 2 ? korvel::findFactoryPreset (argv[1]) : std::nullopt;
    if (! position)
    {
        std::fprintf (stderr, "usage: korvel-preset-values FACTORY_PRESET_NAME\n");
        return 2;
    }
    korvel::KorvelProcessor processor;
    korvel::loadFactoryPreset (processor, *position);
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            std::printf ("%s\t%.9g\t%.9g\n", ranged->getParameterID().toRawUTF8(),
                         (double) ranged->convertFrom0to1 (ranged->getValue()),
                         (double) ranged->convertFrom0to1 (ranged->getDefaultValue()));
    return 0;
}
