/*
 * Checks the built CLAP plug-in from the host's side: descriptor, ports, parameters, processing,
 * state and editor. Instances come from the one shared module and get their settings through
 * flush, a process block or a loaded state; raw extension tables are asked for where ClapPlugin
 * has no method. Audio travels as one interleaved vector that process overwrites block by block,
 * so the input's vector ends up holding the output. Instances are compared by whole value maps or
 * sample vectors, where a single difference fails.
 */
#include "ClapFixture.h"

#include "CrossFormatRender.h"
#include "dsp/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

// Last: its macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>

// KORVEL.clap through the calls a CLAP host makes, on the CLAP headers alone.
namespace korvel::claptest
{
namespace
{
// The phase moves on by one radian per channel, so left and right differ and a stereo pair has
// both a sum and a difference signal.
std::vector<float> sine (uint32_t channels, uint32_t frames, double rate)
{
    std::vector<float> audio (channels * frames);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint32_t ch = 0; ch < channels; ++ch)
            audio[i * channels + ch] = (float) (0.3 * std::sin (twoPi * 440.0 * i / rate + ch));
    return audio;
}

std::map<clap_id, double> allValues (const ClapPlugin& plugin)
{
    std::map<clap_id, double> values;
    for (const auto& info : plugin.paramInfos())
        values[info.id] = plugin.paramValue (info.id);
    return values;
}

// A refusal becomes a marker string, so a failed conversion shows up in a comparison instead of
// passing as empty text.
std::string text (const ClapPlugin& plugin, clap_id id, double value)
{
    char buffer[256] {};
    const auto* params = plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    if (! params->value_to_text (plugin.get(), id, value, buffer, sizeof (buffer)))
        return "<refused>";
    return buffer;
}
} // namespace

// Works on the bare factory, as a host does before it creates an instance. Each assert guards the
// next step: the count must be one before index 0 is asked for.
TEST (ClapEntry, FactoryDescribesTheOnePlugin)
{
    const auto& module = theModule();
    ASSERT_TRUE (module.isOpen()) << module.error();
    ASSERT_NE (module.factory(), nullptr);
    ASSERT_EQ (module.factory()->get_plugin_count (module.factory()), 1u);

    const auto* d = module.factory()->get_plugin_descriptor (module.factory(), 0);
    ASSERT_NE (d, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (d->clap_version));
    EXPECT_STREQ (d->id, KORVEL_CLAP_ID);
    EXPECT_STREQ (d->name, "KORVEL");
    EXPECT_STREQ (d->vendor, "BRELLOW AUDIO");
    EXPECT_STREQ (d->version, KORVEL_PROJECT_VERSION);
    std::set<std::string> features;
    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features.insert (*f);
    for (const char* wanted : { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_EQUALIZER,
                                CLAP_PLUGIN_FEATURE_COMPRESSOR, CLAP_PLUGIN_FEATURE_STEREO })
        EXPECT_EQ (features.count (wanted), 1u) << wanted;

    TestHost host;
    EXPECT_EQ (module.factory()->create_plugin (module.factory(), host.get(), "not.a.plugin"), nullptr);
}

// Every rate and block size a host may choose, including one-sample blocks and a short last
// block; the output stays finite and carries the signal.
TEST (ClapProcess, ActivatesAndProcessesAtEveryRateAndBlockSize)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const uint32_t block : { 1u, 64u, 441u, 4096u })
        {
            SCOPED_TRACE (std::to_string (rate) + " Hz, " + std::to_string (block));
            auto plugin = newInstance();
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (plugin->activate (rate, block));
            // 50 ms plus one block, so even the 4096-frame size runs a full block and a shorter
            // one. At 44.1 kHz and 64 frames that is 2205 + 64 = 2269 frames: 35 full blocks and a
            // last one of 29.
            const auto frames = (uint32_t) (rate * 0.05) + block;
            auto audio = sine (2, frames, rate);
            double energy = 0.0;
            for (uint32_t start = 0; start < frames; start += block)
            {
                const uint32_t n = std::min (block, frames - start);
                ASSERT_NE (plugin->process (audio, 2, n, {}, start), CLAP_PROCESS_ERROR);
            }
            for (const float s : audio)
            {
                ASSERT_TRUE (std::isfinite (s));
                energy += (double) s * s;
            }
            // A 0.3 sine has a mean square of 0.045, so the stereo input holds about 0.09 per
            // frame. The bound of 0.01 leaves room for processing and delay but fails on silence.
            EXPECT_GT (energy, 0.01 * frames);
            EXPECT_GT (plugin->latency(), 0u);
        }
}

TEST (ClapLatency, EqualsTheVst3sAt48k)
{
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    // CLAP lets a host ask for the latency only once the plug-in is active, so activate comes
    // first.
    ASSERT_TRUE (plugin->activate (48000.0, 512));
    EXPECT_EQ (plugin->latency(), (uint32_t) KORVEL_EXPECTED_LATENCY_48K);
}

TEST (ClapPorts, OneStereoPairInAndOutAndTheKeyBeside)
{
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* ports = plugin->extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (ports, nullptr);
    ASSERT_EQ (ports->count (plugin->get(), true), 2u);
    ASSERT_EQ (ports->count (plugin->get(), false), 1u);
    clap_audio_port_info in {}, out {}, key {};
    ASSERT_TRUE (ports->get (plugin->get(), 0, true, &in));
    ASSERT_TRUE (ports->get (plugin->get(), 0, false, &out));
    ASSERT_TRUE (ports->get (plugin->get(), 1, true, &key));
    for (const auto* p : { &in, &out })
    {
        EXPECT_EQ (p->channel_count, 2u);
        EXPECT_STREQ (p->port_type, CLAP_PORT_STEREO);
        EXPECT_NE (p->flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    }
    // An in-place pair lets the host use one buffer for both ports, and the link must be stated
    // from both sides.
    EXPECT_EQ (in.in_place_pair, out.id);
    EXPECT_EQ (out.in_place_pair, in.id);
    // The key: a second input that is not the main one and pairs with no output.
    EXPECT_STREQ (key.name, "Key");
    EXPECT_EQ (key.flags & CLAP_AUDIO_PORT_IS_MAIN, 0u);
    EXPECT_EQ (key.channel_count, 2u);
    EXPECT_EQ (key.in_place_pair, CLAP_INVALID_ID);
    EXPECT_NE (key.id, in.id);
}

namespace
{
// Both sets' compressor in, keyed from `source`, over a quiet 220 Hz main tone; a loud 60 Hz key
// on the key port when `withKey`. Returns the interleaved main output.
std::vector<float> keyedRender (const char* source, bool withKey)
{
    auto plugin = newInstance();
    EXPECT_NE (plugin, nullptr);
    EXPECT_TRUE (plugin->activate (48000.0, 512));
    std::vector<ParamChange> changes;
    // Both channel sets get the same settings, so the result does not hinge on one side. The
    // prefix keeps its trailing space: "L/M " and "FET In" give "L/M FET In".
    for (const char* set : { "L/M ", "R/S " })
    {
        changes.push_back ({ *plugin->paramIdByName (std::string (set) + "FET In"), 1.0 });
        changes.push_back ({ *plugin->paramIdByName (std::string (set) + "FET Key Source"), std::strcmp (source, "External") == 0 ? 1.0 : 0.0 });
    }
    constexpr uint32_t n = 512, blocks = 40;
    std::vector<float> main (2 * n * blocks), key (2 * n * blocks);
    for (size_t i = 0; i < n * blocks; ++i)
        for (size_t ch = 0; ch < 2; ++ch)
        {
            main[2 * i + ch] = 0.05f * (float) std::sin (2.0 * korvel::pi * 220.0 * (double) i / 48000.0);
            key[2 * i + ch] = 0.9f * (float) std::sin (2.0 * korvel::pi * 60.0 * (double) i / 48000.0);
        }
    // Only the first block carries the changes; the settings then hold for the rest. The offset
    // counts frames and applies to main and key alike, which keeps the two in step.
    for (uint32_t k = 0; k < blocks; ++k)
        plugin->process (main, 2, n, k == 0 ? changes : std::vector<ParamChange> {}, (size_t) k * n, withKey ? &key : nullptr, 2);
    return main;
}

// Looks only at the end of the render, after the compressor has had time to react. For
// keyedRender's 40960 samples the scan starts at 36864, so it covers the last 2048 frames, roughly
// nine periods of the 220 Hz tone.
float lastTenthPeak (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (size_t i = x.size() * 9 / 10; i < x.size(); ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}
} // namespace

TEST (ClapKey, ALoudKeyCompressesTheMainSignalOnlyWhenExternal)
{
    // Both renders get the loud key and only the source setting differs, so the drop must come
    // from the external key. Below -6 dB means the keyed peak is under about half the plain one.
    const float keyed = lastTenthPeak (keyedRender ("External", true)), plain = lastTenthPeak (keyedRender ("Internal", true));
    EXPECT_LT (20.0f * std::log10 (keyed / plain), -6.0f);
}

// A host that hands the main port alone: External falls back, bit for bit the internal key.
TEST (ClapKey, WithoutTheKeyPortExternalChangesNoBit)
{
    EXPECT_EQ (keyedRender ("External", false), keyedRender ("Internal", false));
}

// The other formats also run mono; a CLAP host can only choose it through a port configuration.
TEST (ClapPorts, MonoWhereTheWrapperOffersIt)
{
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* configs = plugin->extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (configs == nullptr || configs->count (plugin->get()) == 0)
    {
        GTEST_SKIP() << "the CLAP wrapper offers no port configurations, so the CLAP build is stereo only";
    }
    bool mono = false;
    for (uint32_t i = 0; i < configs->count (plugin->get()); ++i)
    {
        clap_audio_ports_config_t c {};
        ASSERT_TRUE (configs->get (plugin->get(), i, &c));
        mono = mono || (c.has_main_input && c.main_input_channel_count == 1 && c.main_output_channel_count == 1);
    }
    EXPECT_TRUE (mono);
}

TEST (ClapParams, EveryParameterIsDescribed)
{
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto infos = plugin->paramInfos();
    // An exact count, so adding or removing a parameter fails here until the number is changed
    // too.
    ASSERT_EQ (infos.size(), 108u);
    std::set<clap_id> ids;
    std::set<std::string> names;
    for (const auto& info : infos)
    {
        SCOPED_TRACE (info.name);
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        ids.insert (info.id);
        names.insert (info.name);
        EXPECT_GT (std::strlen (info.name), 0u);
        EXPECT_LT (info.min_value, info.max_value);
        EXPECT_GE (info.default_value, info.min_value);
        EXPECT_LE (info.default_value, info.max_value);
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_DOUBLE_EQ (plugin->paramValue (info.id), info.default_value);
    }
    // Duplicates collapse in the sets, so equal sizes prove that ids and names are unique.
    // paramIdByName relies on this, as it returns the first match.
    EXPECT_EQ (ids.size(), infos.size());
    EXPECT_EQ (names.size(), infos.size());
    EXPECT_EQ (text (*plugin, *plugin->paramIdByName ("L/M High Cut"), plugin->paramValue (*plugin->paramIdByName ("L/M High Cut"))),
               "Off");
}

// Hosts store automation and mappings by id: the ids must not move between instances or runs,
// nor when the wrapper or the framework changes. KORVEL_CLAP_IDS_UPDATE=1 rewrites the record on
// purpose.
TEST (ClapParams, IdsAreStableAcrossInstancesAndRuns)
{
    // Both instances are alive at once, so ids handed out by a counter running across instances
    // would show as a mismatch.
    auto first = newInstance();
    auto second = newInstance();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    std::ostringstream listing;
    const auto a = first->paramInfos(), b = second->paramInfos();
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].id, b[i].id);
        // One line per parameter, in the plug-in's own order, so a rename or a reordering fails
        // the comparison as well as a changed id.
        listing << a[i].id << '\t' << a[i].name << '\n';
    }

    // The temporary stream closes at the end of its statement, so the read below sees the complete
    // new record. With the variable unset the file is only read.
    if (std::getenv ("KORVEL_CLAP_IDS_UPDATE") != nullptr)
        std::ofstream (KORVEL_CLAP_IDS_FILE) << listing.str();
    std::ifstream recorded (KORVEL_CLAP_IDS_FILE);
    ASSERT_TRUE (recorded.good()) << KORVEL_CLAP_IDS_FILE;
    std::ostringstream stored;
    stored << recorded.rdbuf();
    EXPECT_EQ (listing.str(), stored.str());
}

// A value's text read back gives the same text: the host's text entry lands where it shows.
TEST (ClapParams, TextsRoundTrip)
{
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* params = plugin->extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    for (const auto& info : plugin->paramInfos())
        for (const double at : { 0.0, 0.37, 1.0 })
        {
            // Maps a fraction onto the parameter's range: with limits of -10 and 10, 0.37 gives
            // -2.6.
            const double value = info.min_value + at * (info.max_value - info.min_value);
            SCOPED_TRACE (std::string (info.name) + " at " + std::to_string (value));
            const auto shown = text (*plugin, info.id, value);
            ASSERT_NE (shown, "<refused>");
            double parsed = -1.0;
            ASSERT_TRUE (params->text_to_value (plugin->get(), info.id, shown.c_str(), &parsed));
            EXPECT_GE (parsed, info.min_value);
            EXPECT_LE (parsed, info.max_value);
            // Compares texts, not numbers, because a text may be rounded: the parsed value can
            // differ from the first one yet must be displayed the same.
            EXPECT_EQ (text (*plugin, info.id, parsed), shown);
        }
    double parsed = 0.0;
    EXPECT_FALSE (params->text_to_value (plugin->get(), CLAP_INVALID_ID - 1, "1", &parsed));
}

// Hosts send values with no audio running (a stopped transport, a closed device): the plug-in
// takes them at once, active or not.
TEST (ClapParams, FlushSetsValuesWithoutAudio)
{
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto boost = *plugin->paramIdByName ("L/M Low Boost");
    const auto mode = *plugin->paramIdByName ("Mode");
    plugin->flush ({ { boost, 0.37 }, { mode, 1.0 } });
    EXPECT_NEAR (plugin->paramValue (boost), 0.37, 1e-6);
    EXPECT_NEAR (plugin->paramValue (mode), 1.0, 1e-6);

    ASSERT_TRUE (plugin->activate (48000.0, 256));
    plugin->flush ({ { boost, 0.8 } });
    EXPECT_NEAR (plugin->paramValue (boost), 0.8, 1e-6);
    // The second flush named only the boost, so this shows that the mode set earlier outlived both
    // activation and an unrelated change.
    EXPECT_EQ (text (*plugin, mode, plugin->paramValue (mode)), "Mid/Side");
}

TEST (ClapState, SavedStateRendersIdenticallyInANewInstance)
{
    auto original = newInstance();
    ASSERT_NE (original, nullptr);
    original->flush (crossFormatChanges (*original));
    const auto state = original->saveState();
    ASSERT_FALSE (state.empty());

    auto restored = newInstance();
    ASSERT_NE (restored, nullptr);
    ASSERT_TRUE (restored->loadState (state));
    EXPECT_EQ (allValues (*restored), allValues (*original));

    // Both render from their settings as they stand, with nothing more sent.
    namespace cf = test::crossformat;
    // Two copies of one input, because process overwrites its vector. Each must hold at least 40
    // blocks, as the loop below reaches that far.
    std::vector<float> a = cf::input(), b = cf::input();
    ASSERT_TRUE (original->activate (cf::sampleRate, cf::blockSize));
    ASSERT_TRUE (restored->activate (cf::sampleRate, cf::blockSize));
    for (int block = 0; block < 40; ++block)
    {
        original->process (a, cf::channels, cf::blockSize, {}, (size_t) (block * cf::blockSize));
        restored->process (b, cf::channels, cf::blockSize, {}, (size_t) (block * cf::blockSize));
    }
    EXPECT_TRUE (a == b);
    // Two instances that both passed the audio through untouched would also agree, so the output
    // must differ from the input.
    EXPECT_FALSE (a == cf::input());
}

// The wrapper cannot report a state the plug-in rejected except an empty one; whatever it says,
// a broken state never changes the settings and never stops the plug-in.
TEST (ClapState, BrokenStatesAreRefusedOrChangeNothing)
{
    auto source = newInstance();
    ASSERT_NE (source, nullptr);
    source->flush ({ { *source->paramIdByName ("L/M Low Boost"), 0.9 }, { *source->paramIdByName ("Solo"), 1.0 } });
    const auto valid = source->saveState();
    // The cuts below take 10 and 16 bytes from the front and drop 12 from the end, so the state
    // must be longer than each of these.
    ASSERT_GT (valid.size(), 64u);

    std::vector<uint8_t> garbage (5000);
    // A linear congruential generator with a fixed seed gives the same bytes in each run. Only the
    // top 8 bits are kept, as the low ones repeat quickly; the first state is 1873839200, which
    // gives the byte 111.
    uint32_t noise = 99;
    for (auto& byte : garbage)
        byte = (uint8_t) ((noise = noise * 1103515245u + 12345u) >> 24);
    std::vector<uint8_t> headerThenGarbage (valid.begin(), valid.begin() + 16);
    headerThenGarbage.insert (headerThenGarbage.end(), garbage.begin(), garbage.begin() + 400);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // mustRefuse demands that loadState returns false; applies selects which values are
        // expected afterwards. With both false either return value is accepted, but the settings
        // must stay as they were.
        bool mustRefuse, applies;
    };
    const std::vector<Case> cases {
        { "the whole state", valid, false, true },
        { "empty", {}, true, false },
        { "first 10 bytes", { valid.begin(), valid.begin() + 10 }, false, false },
        { "first half", { valid.begin(), valid.begin() + (long) valid.size() / 2 }, false, false },
        { "cut in the closing tags", { valid.begin(), valid.end() - 12 }, false, false },
        { "random bytes", garbage, false, false },
        { "valid header, random body", headerThenGarbage, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto plugin = newInstance();
        ASSERT_NE (plugin, nullptr);
        plugin->flush (crossFormatChanges (*plugin));
        const auto before = allValues (*plugin);
        const bool accepted = plugin->loadState (c.bytes);
        // An implication: only a case with mustRefuse fails when the load was accepted. For the
        // empty state the first half is false, so accepted has to be false.
        EXPECT_TRUE (! c.mustRefuse || ! accepted);
        EXPECT_EQ (allValues (*plugin), c.applies ? allValues (*source) : before);

        ASSERT_TRUE (plugin->activate (48000.0, 256));
        auto audio = sine (2, 256, 48000.0);
        EXPECT_NE (plugin->process (audio, 2, 256), CLAP_PROCESS_ERROR);
        for (const float s : audio)
            ASSERT_TRUE (std::isfinite (s));
    }
}

// The editor embeds in a host's X11 window, paints while the host's loop runs it, and goes away
// cleanly.
TEST (ClapGui, CreatesShowsAndDestroysInAnX11Window)
{
    ::Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs a display (run under xvfb-run)";
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = plugin->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->is_api_supported (plugin->get(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->create (plugin->get(), CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin->get(), &width, &height));
    EXPECT_EQ (width, 1316u);
    EXPECT_EQ (height, 731u);

    const ::Window parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
    XMapWindow (display, parent);
    // Xlib buffers requests. Syncing makes sure the server has the window before its id is handed
    // to the plug-in, which may use another connection.
    XSync (display, False);
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (plugin->get(), &window));
    EXPECT_TRUE (gui->show (plugin->get()));
    plugin->getHost().pump (std::chrono::milliseconds (600));

    ::Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int childCount = 0;
    XSync (display, False);
    // Asks the X server itself instead of relying on the plug-in's return values: the editor's
    // window must now be a child of the parent.
    ASSERT_TRUE (XQueryTree (display, parent, &root, &parentOfParent, &children, &childCount));
    EXPECT_GE (childCount, 1u) << "the editor's window is not inside the host's";
    if (children != nullptr)
        XFree (children);

    // The wrapper keeps the editor mapped until it is destroyed; hide() only reports that.
    gui->hide (plugin->get());
    // The order matters: destroying an X window destroys its children too, so the editor goes
    // first, the pump lets its remaining work run, and only then do the parent and the connection
    // go.
    gui->destroy (plugin->get());
    plugin->getHost().pump (std::chrono::milliseconds (100));
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
} // namespace korvel::claptest
