// Feeds arbitrary bytes to the processor's state loader, as a host restoring a project does.
// Every input either loads, leaving a consistent state that saves and loads again, or is
// ignored, leaving everything exactly as it was.
#include "ProcessorChecks.h"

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
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new Host(); // kept to the end: teardown order at exit is not under test
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace korvel::fuzz;
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;
    auto& p = host->processor;
    const ProcessorSnapshot before (p);
    const int version = p.stateVersion.load();
    p.setStateInformation (data, (int) size);
    if (p.stateVersion.load() == version)
    {
        check (ProcessorSnapshot (p) == before, "an ignored state changed the settings");
        return 0;
    }
    checkConsistent (p);
    checkSavedStateLoads (p, host->reloaded);
    return 0;
}
