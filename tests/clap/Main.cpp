#include "ClapFixture.h"

#include "CrossFormatRender.h"

#include <cstdio>
#include <cstring>
#include <string>

// Last: its macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>

namespace korvel::claptest
{
ClapModule& theModule()
{
    static ClapModule module (KORVEL_CLAP_FILE);
    return module;
}

std::vector<ParamChange> crossFormatChanges (const ClapPlugin& plugin)
{
    std::vector<ParamChange> changes;
    for (const auto& s : test::crossformat::settings)
        if (const auto id = plugin.paramIdByName (s.name))
            changes.push_back ({ *id, (double) s.normalised });
    return changes;
}

std::vector<float> renderCrossFormat (ClapPlugin& plugin)
{
    namespace cf = test::crossformat;
    if (! plugin.activate (cf::sampleRate, cf::blockSize))
        return {};
    plugin.flush (crossFormatChanges (plugin));
    auto audio = cf::input();
    for (int b = 0; b < cf::blocks; ++b)
        if (plugin.process (audio, cf::channels, cf::blockSize, {}, (size_t) (b * cf::blockSize)) == CLAP_PROCESS_ERROR)
            return {};
    return audio;
}
} // namespace korvel::claptest

namespace
{
// A bare virtual display lacks the atoms a window manager would have made; the editor's window
// needs them. The connection stays open: the server forgets its atoms when its last client leaves.
::Display* internWindowManagerAtoms()
{
    ::Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return nullptr;
    for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_XEMBED",
                              "_XEMBED_INFO" })
        XInternAtom (display, name, False);
    XFlush (display);
    return display;
}

// --render FILE: the latencies at 44.1, 48 and 96 kHz, then the cross-format render, for the
// VST3 host test to compare with its own.
int renderTo (const char* path)
{
    using namespace korvel::claptest;
    if (! theModule().isOpen())
        return 2;
    uint32_t latencies[3] {};
    const double rates[3] { 44100.0, 48000.0, 96000.0 };
    for (int i = 0; i < 3; ++i)
    {
        auto plugin = newInstance();
        if (plugin == nullptr || ! plugin->activate (rates[i], 512))
            return 2;
        latencies[i] = plugin->latency();
    }
    auto plugin = newInstance();
    if (plugin == nullptr)
        return 2;
    const auto audio = renderCrossFormat (*plugin);
    std::FILE* f = std::fopen (path, "wb");
    if (f == nullptr || audio.empty())
        return 2;
    const bool ok = std::fwrite (latencies, sizeof (latencies), 1, f) == 1
        && std::fwrite (audio.data(), sizeof (float), audio.size(), f) == audio.size();
    return std::fclose (f) == 0 && ok ? 0 : 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && std::strcmp (argv[1], "--render") == 0)
        return renderTo (argv[2]);
    ::testing::InitGoogleTest (&argc, argv);
    ::Display* atomKeeper = internWindowManagerAtoms();
    const int result = RUN_ALL_TESTS();
    if (atomKeeper != nullptr)
        XCloseDisplay (atomKeeper);
    return result;
}
