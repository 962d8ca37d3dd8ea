/*
 * Drives CLAP's preset interfaces from the host's side and checks both ends against each other. A
 * Provider fills an Indexer with the declared locations, describe() fills a Receiver with presets,
 * and the names, keys and paths collected there are then given to from_location, after which the
 * saved state tells which preset took effect. The tests with user files put a ScratchHome in place
 * first, because it changes HOME for the whole process. The last test goes the other way: it
 * clicks in the embedded editor over X11 and reads what the host was told.
 */
#include "DiscoveryHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

// Last: its macros (None, Bool, ...) would clash with the headers above.
#include <X11/Xlib.h>

// The presets as a CLAP host's browser finds them: the preset-discovery factory lists the factory
// presets inside the plug-in and the user preset folder, and preset-load loads what it lists.
namespace korvel::claptest
{
namespace
{
namespace fs = std::filesystem;

// A home of its own, so the user preset folder under it is a scratch one.
struct ScratchHome
{
    // The process id keeps test programs running side by side apart. Within one process the path
    // is the same each time, so two homes must not be alive together: the first one destroyed
    // would remove the other's files.
    fs::path folder = fs::temp_directory_path() / ("korvel-clap-home-" + std::to_string (::getpid()));
    // Copied into a string at once, since a later setenv may invalidate the pointer getenv
    // returned. Members are initialised before the constructor's body, so this still sees the old
    // HOME.
    std::string previous = std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "";
    // Built from folder, so it has to be declared after it. The discovery test compares the
    // declared user location with this path.
    fs::path presets = folder / ".config" / "BRELLOW AUDIO" / "KorvelEQ" / "Presets";

    ScratchHome()
    {
        // Makes the missing parent folders too, and does so before HOME points here, so whoever
        // follows HOME finds the folder in place.
        fs::create_directories (presets);
        ::setenv ("HOME", folder.c_str(), 1);
    }
    ~ScratchHome()
    {
        ::setenv ("HOME", previous.c_str(), 1);
        // Recursive, so the presets a test wrote go with the folder.
        fs::remove_all (folder);
    }

    fs::path write (const std::string& name, const std::string& text) const
    {
        // The temporary stream is closed at the end of this statement, so the text is in the file
        // before the path is returned and the plug-in opens it. Binary mode keeps the text's own
        // line ends.
        std::ofstream (presets / name, std::ios::binary) << text;
        return presets / name;
    }
};

// A user preset as the panel saves it.
const std::string userPreset = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVELEQ_PRESET>\r\n"
                               "  <PARAM id=\"l_lf_boost\" value=\"7.5\"/>\r\n  <PARAM id=\"mode\" value=\"1\"/>\r\n"
                               "</KORVELEQ_PRESET>\r\n";

// The preset the plug-in's saved state names ("preset" on the state's root, XML-escaped).
std::string presetNamedInState (const ClapPlugin& plugin)
{
    const auto bytes = plugin.saveState();
    // Built from a range rather than a C string, so a zero byte in the state would not cut the
    // search short.
    const std::string text (bytes.begin(), bytes.end());
    const auto start = text.find ("preset=\"");
    if (start == std::string::npos)
        return "<none>";
    // 8 is the length of preset=" itself. With the attribute at position 0 and the name Warm Bus,
    // the value starts at 8, the closing quote is at 16, and 16 - 0 - 8 gives the 8 characters of
    // the name. A quote inside the name is escaped, so the first plain one ends the value.
    auto name = text.substr (start + 8, text.find ('"', start + 8) - start - 8);
    // After a replacement the search goes on one place behind the character put in, so an
    // ampersand just written is not taken as the start of the same escape again.
    for (const auto& [escaped, plain] : std::map<std::string, std::string> { { "&amp;", "&" }, { "&quot;", "\"" }, { "&lt;", "<" }, { "&gt;", ">" }, { "&apos;", "'" } })
        for (auto at = name.find (escaped); at != std::string::npos; at = name.find (escaped, at + 1))
            name.replace (at, escaped.size(), plain);
    return name;
}

// Callers assert that the result is not null before they call through it.
const clap_plugin_preset_load_t* presetLoad (const ClapPlugin& plugin)
{
    return plugin.extension<clap_plugin_preset_load_t> (CLAP_EXT_PRESET_LOAD);
}

// Gets the reference list from another program: the render tool prints the panel's menu, and the
// lines numbered below 1000 are kept in printed order. If the pipe can't be opened the list is
// empty, which the caller's check of the count turns into a failure.
std::vector<std::string> panelFactoryPresetNames()
{
    std::vector<std::string> names;
    // The inner quotes keep a tool path with spaces in one piece, as popen hands the command to a
    // shell.
    std::FILE* list = ::popen ("\"" KORVEL_RENDER_TOOL "\" --list-presets", "r");
    if (list == nullptr)
        return names;
    // Room for 511 characters; a longer line would arrive in pieces and its rest be parsed as a
    // line of its own.
    char line[512];
    while (std::fgets (line, sizeof (line), list) != nullptr)
    {
        std::istringstream in (line);
        int id = 0;
        // Headings are bracketed; user presets start at item 1000.
        if (in >> id && id < 1000)
        {
            // std::ws skips the gap after the number and getline keeps the spaces within the name:
            // "3  Warm Bus" gives id 3 and "Warm Bus".
            std::string name;
            std::getline (in >> std::ws, name);
            names.push_back (name);
        }
    }
    ::pclose (list);
    return names;
}
} // namespace

TEST (ClapPresetDiscovery, FactoryIsFoundByBothIdsAndMakesItsOneProvider)
{
    const auto* factory = discoveryFactory();
    ASSERT_NE (factory, nullptr);
    // The same pointer is expected, so a host gets one factory whichever of the two ids it asks
    // by.
    EXPECT_EQ (discoveryFactory (CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), factory);
    EXPECT_EQ (discoveryFactory ("clap.no-such-factory"), nullptr);
    ASSERT_EQ (factory->count (factory), 1u);
    const auto* descriptor = factory->get_descriptor (factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_TRUE (clap_version_is_compatible (descriptor->clap_version));
    EXPECT_STREQ (descriptor->vendor, "BRELLOW AUDIO");
    // The index equals the count, the first one out of range.
    EXPECT_EQ (factory->get_descriptor (factory, 1), nullptr);

    Indexer indexer;
    // A provider is made by its exact id; an unknown id and a null one both have to give null
    // instead of falling back to the single provider.
    EXPECT_EQ (factory->create (factory, &indexer.indexer, "not.a.provider"), nullptr);
    EXPECT_EQ (factory->create (factory, &indexer.indexer, nullptr), nullptr);
}

// The factory presets inside the plug-in, named and ordered as the panel's menu lists them, and
// the user preset folder of the panel, with its ".xml" files.
TEST (ClapPresetDiscovery, DeclaresTheFactoryPresetsAndTheUserFolder)
{
    // Declared before the provider, because the user folder is declared during its initialisation
    // and HOME must point at the scratch folder by then. It is also destroyed after the provider.
    const ScratchHome home;
    const Provider p;
    ASSERT_TRUE (p.initialised);
    EXPECT_EQ (p.indexer.extensions, std::vector<std::string> { "xml" });
    ASSERT_EQ (p.indexer.locations.size(), 2u);
    // The two locations are told apart by position: the plug-in's own presets first, the user
    // folder second.
    const auto& factory = p.indexer.locations[0];
    EXPECT_EQ (factory.kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    // Presets inside the plug-in have no path. The flag tells a null location from an empty
    // string.
    EXPECT_FALSE (factory.hasLocation);
    EXPECT_EQ (factory.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
    const auto& user = p.indexer.locations[1];
    EXPECT_EQ (user.kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    // Compared as paths, so a doubled separator makes no difference.
    EXPECT_EQ (fs::path (user.location), home.presets);
    EXPECT_EQ (user.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);

    Receiver receiver;
    ASSERT_TRUE (p.describe (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, receiver));
    EXPECT_TRUE (receiver.errors.empty());
    const auto names = panelFactoryPresetNames();
    // The fixed number catches a tool that failed to run and a list that changed on both sides at
    // once. It has to follow when factory presets are added or removed.
    ASSERT_EQ (names.size(), 31u);
    ASSERT_EQ (receiver.presets.size(), names.size());
    std::set<std::string> keys;
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Paired by index, so the order has to agree as well as the names.
        const auto& preset = receiver.presets[i];
        SCOPED_TRACE (preset.name);
        EXPECT_EQ (preset.name, names[i]);
        EXPECT_TRUE (preset.hasLoadKey && ! preset.loadKey.empty());
        keys.insert (preset.loadKey);
        // The receiver joins the ABI and the id with a colon. Comparing whole vectors also demands
        // that there is exactly one id.
        EXPECT_EQ (preset.pluginIds, std::vector<std::string> { std::string ("clap:") + KORVEL_CLAP_ID });
        EXPECT_EQ (preset.flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        EXPECT_EQ (preset.creators, std::vector<std::string> { "BRELLOW AUDIO" });
    }
    // The set drops duplicates, so the sizes agree only if no two presets share a load key.
    EXPECT_EQ (keys.size(), names.size());

    // A receiver that refuses a preset hears nothing more.
    Receiver refusing;
    // Three presets are taken and the fourth begin_preset returns false. The provider then has to
    // stop, yet describe still returns true, as a refusal by the host is no failure to read the
    // location.
    refusing.limit = 3;
    EXPECT_TRUE (p.describe (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, refusing));
    EXPECT_EQ (refusing.presets.size(), 3u);
    EXPECT_EQ (refusing.callsAfterRefusal, 0);
}

TEST (ClapPresetDiscovery, DescribesAUserPresetFileAndRefusesWhatIsNotOne)
{
    const ScratchHome home;
    const Provider p;
    ASSERT_TRUE (p.initialised);
    // Written after the provider was initialised, so the description has to come from reading the
    // file when asked.
    const auto good = home.write ("Warm Bus.xml", userPreset);
    Receiver receiver;
    ASSERT_TRUE (p.describe (CLAP_PRESET_DISCOVERY_LOCATION_FILE, good.c_str(), receiver));
    ASSERT_EQ (receiver.presets.size(), 1u);
    // The preset's text holds no name, so this one can only come from the file name without its
    // extension.
    EXPECT_EQ (receiver.presets[0].name, "Warm Bus");
    // The path alone identifies a preset file, so no load key goes with it.
    EXPECT_FALSE (receiver.presets[0].hasLoadKey);
    EXPECT_EQ (receiver.presets[0].flags, (uint32_t) CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
    EXPECT_EQ (receiver.presets[0].pluginIds, std::vector<std::string> { std::string ("clap:") + KORVEL_CLAP_ID });

    // The cases fail at different stages. The byte FE occurs in no valid UTF-8, in a document
    // otherwise well formed. The relative path repeats the good file's name, so resolving it
    // against the preset folder would find a preset and break the expectation.
    const struct
    {
        const char* what;
        std::string path;
    } refused[] {
        { "not XML", home.write ("Broken.xml", "<KORVELEQ_PRESET><PARAM id=\"l_dip\"").string() },
        { "not UTF-8", home.write ("Latin1.xml", "<KORVELEQ_PRESET><!-- \xFE --></KORVELEQ_PRESET>").string() },
        { "missing", (home.presets / "Gone.xml").string() },
        { "a folder", home.presets.string() },
        { "a relative path", "Warm Bus.xml" },
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE (c.what);
        Receiver r;
        EXPECT_FALSE (p.describe (CLAP_PRESET_DISCOVERY_LOCATION_FILE, c.path.c_str(), r));
        EXPECT_TRUE (r.presets.empty());
        // One error per refused file: silence and repeated messages both count as failures.
        EXPECT_EQ (r.errors.size(), 1u);
    }
    Receiver nowhere;
    EXPECT_FALSE (p.describe (CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, nowhere));
    EXPECT_FALSE (p.describe (7, nullptr, nowhere));
}

// Every discovered preset loads by what the discovery said, as the panel names it; the host hears
// of each load once.
TEST (ClapPresetLoad, LoadsEveryPresetTheDiscoveryLists)
{
    const ScratchHome home;
    const auto file = home.write ("Warm Bus.xml", userPreset);
    const Provider p;
    Receiver factory;
    ASSERT_TRUE (p.describe (CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, factory));

    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* load = presetLoad (*plugin);
    ASSERT_NE (load, nullptr);
    // A reference to the host's own list, so it shows new reports as they come in.
    auto& reports = plugin->getHost().presetReports;
    for (const auto& preset : factory.presets)
    {
        SCOPED_TRACE (preset.name);
        // Emptied before each load, so a size of 1 afterwards means that this load was reported
        // once.
        reports.clear();
        ASSERT_TRUE (load->from_location (plugin->get(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, preset.loadKey.c_str()));
        // The saved state has to carry the name the discovery gave, which ties both to the same
        // preset.
        EXPECT_EQ (presetNamedInState (*plugin), preset.name);
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_FALSE (reports[0].error);
        EXPECT_EQ (reports[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_EQ (reports[0].loadKey, preset.loadKey);
    }

    reports.clear();
    // The reverse of a factory preset: here the path is given and the load key is null.
    ASSERT_TRUE (load->from_location (plugin->get(), CLAP_PRESET_DISCOVERY_LOCATION_FILE, file.c_str(), nullptr));
    EXPECT_EQ (presetNamedInState (*plugin), "Warm Bus");
    // 7.5 of 10 and the second of three modes, in the host's normalised values.
    EXPECT_NEAR (plugin->paramValue (*plugin->paramIdByName ("L/M Low Boost")), 0.75, 1e-6);
    // Modes count from 0, so value 1 of three lies at 1 / (3 - 1) = 0.5.
    EXPECT_NEAR (plugin->paramValue (*plugin->paramIdByName ("Mode")), 0.5, 1e-6);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_FILE);
    EXPECT_EQ (fs::path (reports[0].location), file);
}

TEST (ClapPresetLoad, WhatCannotLoadChangesNothingAndTellsTheHost)
{
    const ScratchHome home;
    const auto broken = home.write ("Broken.xml", "<KORVELEQ_PRESET><PARAM");
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    // Moves the parameters to the shared test settings first. Where these differ from the
    // defaults, a load that reset the plug-in before failing would show in the comparison.
    plugin->flush (crossFormatChanges (*plugin));
    const auto* load = presetLoad (*plugin);
    ASSERT_NE (load, nullptr);
    // The whole state is compared byte for byte, the preset's name included.
    const auto before = plugin->saveState();

    // An empty location is passed on as a null pointer, so the key cases look like a host's
    // request for a preset inside the plug-in.
    const struct
    {
        const char* what;
        uint32_t kind;
        std::string location;
        const char* key;
    } cases[] {
        { "an unknown factory key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", "No Such Preset" },
        { "no factory key", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "", nullptr },
        { "a missing file", CLAP_PRESET_DISCOVERY_LOCATION_FILE, (home.presets / "Gone.xml").string(), nullptr },
        { "a broken file", CLAP_PRESET_DISCOVERY_LOCATION_FILE, broken.string(), nullptr },
        { "a relative path", CLAP_PRESET_DISCOVERY_LOCATION_FILE, "Broken.xml", nullptr },
        { "an unknown kind", 7, "", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& reports = plugin->getHost().presetReports;
        reports.clear();
        EXPECT_FALSE (load->from_location (plugin->get(), c.kind, c.location.empty() ? nullptr : c.location.c_str(), c.key));
        // Compared with the same snapshot each time, so changes can't build up unnoticed from case
        // to case.
        EXPECT_EQ (plugin->saveState(), before);
        ASSERT_EQ (reports.size(), 1u);
        EXPECT_TRUE (reports[0].error);
    }
}
// A preset the user loads from the panel shows in the host's preset browser too: the arrow after
// the preset box, clicked in the editor the host embeds, loads the next preset and the host hears
// which.
TEST (ClapPresetLoad, PanelLoadIsReportedToTheHost)
{
    ::Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr) << "needs a display (run under xvfb-run)";
    auto plugin = newInstance();
    ASSERT_NE (plugin, nullptr);
    const auto* gui = plugin->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
    // False asks for an embedded editor, not a floating one, which is why a parent window has to
    // follow before show.
    ASSERT_TRUE (gui->create (plugin->get(), CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin->get(), &width, &height));
    const ::Window parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
    XMapWindow (display, parent);
    // Waits until the server has made the window, since its id is about to be used by the editor,
    // which may talk to the server over another connection.
    XSync (display, False);
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (plugin->get(), &window));
    ASSERT_TRUE (gui->show (plugin->get()));
    // The editor depends on this loop for its timers and descriptors, so it gets time to come up
    // before it is looked for.
    plugin->getHost().pump (std::chrono::milliseconds (600));

    ::Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned int childCount = 0;
    XSync (display, False);
    ASSERT_TRUE (XQueryTree (display, parent, &root, &parentOfParent, &children, &childCount));
    ASSERT_GE (childCount, 1u);
    // The editor is found as the child of the window it was given. The id is copied out before the
    // list is freed.
    const ::Window editor = children[0];
    XFree (children);

    // The arrow's centre: design units (presetNextBox 304, 970, 26 x 26) at the default scale.
    const double scale = width / 1880.0;
    // The centre is 13 units, half of 26, in from the box's corner. At a width of 1880 the click
    // lands at 317, 983; at 940 the scale is 0.5 and 158.5, 491.5 are cut to 158, 491.
    const int x = (int) ((304 + 13) * scale), y = (int) ((970 + 13) * scale);
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = editor;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.x = event.xbutton.x_root = x;
        event.xbutton.y = event.xbutton.y_root = y;
        event.xbutton.button = Button1;
        // X11 reports the buttons held just before the event, so the release carries Button1Mask
        // and the press carries nothing.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent (display, editor, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XSync (display, False);
        // Pumping between the two lets the editor handle the press before the release is sent.
        plugin->getHost().pump (std::chrono::milliseconds (150));
    }
    plugin->getHost().pump (std::chrono::milliseconds (300));

    const auto& reports = plugin->getHost().presetReports;
    // The list was not cleared in this test, so the single report also shows that opening the
    // editor reported nothing.
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_FALSE (reports[0].error);
    EXPECT_EQ (reports[0].kind, (uint32_t) CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
    EXPECT_EQ (reports[0].loadKey, "Kick Weight 60");
    EXPECT_EQ (presetNamedInState (*plugin), "Kick Weight 60");

    // The editor goes before its parent, because destroying an X11 window destroys its children
    // too and would take the editor's window away beneath it.
    gui->destroy (plugin->get());
    plugin->getHost().pump (std::chrono::milliseconds (100));
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
}
} // namespace korvel::claptest
