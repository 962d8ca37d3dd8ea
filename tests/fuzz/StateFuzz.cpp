// Feeds arbitrary bytes to the processor's state loader. Every input must load or be ignored
// without a crash, leave every parameter and the stored slot finite, and a state saved
// afterwards must load again.
#include "core/plugin/KorvelProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
struct Host
{
    juce::ScopedJuceInitialiser_GUI juce; // the fuzzing thread becomes the message thread
    korvel::KorvelProcessor processor, reloaded;

    Host()
    {
        processor.prepareToPlay (48000.0, 512); // state loads then re-prepare the standby engine
        reloaded.prepareToPlay (48000.0, 512);
    }
};

Host* host = nullptr;

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzz: %s\n", what);
        std::abort();
    }
}

void checkFinite (korvel::KorvelProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        check (std::isfinite (param->getValue()), "non-finite parameter");
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            check (std::isfinite (p.getState().getRawParameterValue (ranged->getParameterID())->load()),
                   "non-finite raw parameter value");
    }
    for (float v : p.getOtherSlot().values)
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f, "stored slot value outside 0..1");
    const int slot = p.getSlotIndex();
    check (slot == 0 || slot == 1, "slot index outside 0..1");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new Host(); // kept to the end: teardown order at exit is not under test
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    auto& p = host->processor;
    p.setStateInformation (data, (int) size);
    checkFinite (p);

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    const int before = host->reloaded.stateVersion.load();
    host->reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    check (host->reloaded.stateVersion.load() == before + 1, "saved state does not load again");
    checkFinite (host->reloaded);
    return 0;
}
