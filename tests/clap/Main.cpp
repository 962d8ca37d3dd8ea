/*
 * Runs the CLAP tests, or in two command-line modes writes raw audio files for another test
 * program to compare. The fixture's shared helpers live here too: the one loaded module, the
 * settings as parameter changes, and the render that both modes go through. The modes return 0 on
 * success and 2 on failure.
 */
#include "ClapFixture.h"
#include "DiscoveryHost.h"

#include "CrossFormatRender.h"
#include "display/WindowManagerAtoms.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace korvel::claptest
{
// Opened at the first call and kept until the program ends, so instances and factories taken from
// it share one module.
ClapModule& theModule()
{
    static ClapModule module (KORVEL_CLAP_FILE);
    return module;
}

std::vector<ParamChange> crossFormatChanges (const ClapPlugin& plugin)
{
    std::vector<ParamChange> changes;
    // Matched by name to find this plug-in's ids. A setting without a matching parameter is left
    // out, so the result may be shorter than the table.
    for (const auto& s : test::crossformat::settings)
        if (const auto id = plugin.paramIdByName (s.name))
            changes.push_back ({ *id, (double) s.normalised });
    return changes;
}

// Returns an empty vector on failure, which the callers check for before writing.
std::vector<float> renderCrossFormat (ClapPlugin& plugin, const std::vector<ParamChange>& changes)
{
    namespace cf = test::crossformat;
    if (! plugin.activate (cf::sampleRate, cf::blockSize))
        return {};
    // Sent before the first block, so the settings apply from the start of the render.
    plugin.flush (changes);
    // The buffer starts as the input and is returned as the output. Block b starts at b *
    // blockSize, so with blocks of 512 the third starts at 1024.
    auto audio = cf::input();
    for (int b = 0; b < cf::blocks; ++b)
        if (plugin.process (audio, cf::channels, cf::blockSize, {}, (size_t) (b * cf::blockSize)) == CLAP_PROCESS_ERROR)
            return {};
    return audio;
}
} // namespace korvel::claptest

namespace
{
// --render FILE: the latencies at 44.1, 48 and 96 kHz, then the cross-format render, for the
// VST3 host test to compare with its own.
int renderTo (const char* path)
{
    using namespace korvel::claptest;
    if (! theModule().isOpen())
        return 2;
    // Written first, as three 32-bit numbers in the machine's byte order, so the audio starts at
    // byte 12. A reader depends on this layout and on the order of the rates.
    uint32_t latencies[3] {};
    const double rates[3] { 44100.0, 48000.0, 96000.0 };
    for (int i = 0; i < 3; ++i)
    {
        // A new instance for each rate, with the latency read after activation, when the rate is
        // known.
        auto plugin = newInstance();
        if (plugin == nullptr || ! plugin->activate (rates[i], 512))
            return 2;
        latencies[i] = plugin->latency();
    }
    auto plugin = newInstance();
    if (plugin == nullptr)
        return 2;
    const auto audio = renderCrossFormat (*plugin, crossFormatChanges (*plugin));
    std::FILE* f = std::fopen (path, "wb");
    if (f == nullptr || audio.empty())
        return 2;
    const bool ok = std::fwrite (latencies, sizeof (latencies), 1, f) == 1
        && std::fwrite (audio.data(), sizeof (float), audio.size(), f) == audio.size();
    // Closed first and checked too: buffered data may fail to reach the file only now, and the
    // file has to be closed even if a write failed.
    return std::fclose (f) == 0 && ok ? 0 : 2;
}

// --render-preset NAME FILE: the factory preset the preset discovery lists by that name, loaded
// through preset-load, then the cross-format input rendered; for the VST3 host test to compare
// with the panel's load of it.
int renderPresetTo (const std::string& name, const char* path)
{
    using namespace korvel::claptest;
    const Provider provider;
    Receiver factory;
    if (! provider.initialised || ! provider.describe (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, factory))
        return 2;
    // The caller knows the name while preset-load wants the key, so the discovery's list
    // translates one into the other. The match is exact, and the first one wins.
    const auto found = std::find_if (factory.presets.begin(), factory.presets.end(),
                                     [&name] (const Preset& p) { return p.name == name; });
    auto plugin = newInstance();
    if (found == factory.presets.end() || plugin == nullptr)
        return 2;
    const auto* load = plugin->extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
    if (load == nullptr
        || ! load->from_location (plugin->get(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, found->loadKey.c_str()))
        return 2;
    // No changes are passed, so the parameters stay as the preset left them.
    const auto audio = renderCrossFormat (*plugin, {});
    std::FILE* f = std::fopen (path, "wb");
    if (f == nullptr || audio.empty())
        return 2;
    // Audio alone, without the latencies that --render puts in front.
    const bool ok = std::fwrite (audio.data(), sizeof (float), audio.size(), f) == audio.size();
    return std::fclose (f) == 0 && ok ? 0 : 2;
}
} // namespace

int main (int argc, char** argv)
{
    // Both modes need their exact number of arguments and are handled before GoogleTest sees the
    // command line. Otherwise the tests run.
    if (argc == 3 && std::strcmp (argv[1], "--render") == 0)
        return renderTo (argv[2]);
    if (argc == 4 && std::strcmp (argv[1], "--render-preset") == 0)
        return renderPresetTo (argv[2], argv[3]);
    ::testing::InitGoogleTest (&argc, argv);
    const korvel::display::WindowManagerAtoms atoms; // the editor's window needs them on a bare display
    return RUN_ALL_TESTS();
}
