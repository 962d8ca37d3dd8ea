#include "core/plugin/KorvelProcessor.h"

// With the CLAP wrapper kit, every format makes the processor the CLAP wrapper asks more of.
#if HAS_CLAP_JUCE_EXTENSIONS
    #include "clap/ClapProcessor.h"
#endif

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
#if HAS_CLAP_JUCE_EXTENSIONS
    return new korvel::ClapProcessor();
#else
    return new korvel::KorvelProcessor();
#endif
}
