// Writes arbitrary bytes to a user preset file and loads it as the panel's menu and the CLAP
// preset-load do. A refused file changes nothing; a loaded one leaves a consistent state named
// after the file, which saves and loads again.
#include "ProcessorChecks.h"
#include "presets/PresetLoading.h"

namespace
{
struct Host
{
    juce::ScopedJuceInitialiser_GUI juce; // the fuzzing thread becomes the message thread
    korvel::KorvelProcessor processor, reloaded;
    // A folder of this process's own, so that fuzzers running side by side never share a file.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("korvel-preset-fuzz", {}, false);
    juce::File file = folder.getChildFile ("Fuzzed Preset.xml");

    Host()
    {
        processor.prepareToPlay (48000.0, 512);
        reloaded.prepareToPlay (48000.0, 512);
        folder.createDirectory();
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
    auto& p = host->processor;
    check (host->file.replaceWithData (data, size), "cannot write the preset file");
    const ProcessorSnapshot before (p);
    if (! korvel::loadPresetFile (p, host->file))
    {
        check (ProcessorSnapshot (p) == before, "a refused preset file changed the settings");
        return 0;
    }
    check (p.getPresetName() == "Fuzzed Preset", "a loaded preset is not named after its file");
    checkConsistent (p);
    checkSavedStateLoads (p, host->reloaded);
    return 0;
}
