// Loads the built LV2 bundle with lilv, the reference LV2 host library, and runs audio through it.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int32_t maxBlock = 512;

// A minimal URID map, as every LV2 host provides.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature { this, &UridMap::map };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridMap*> (handle)->ids;
        auto [it, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        return it->second;
    }
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

struct AtomBuffer
{
    std::vector<uint64_t> storage = std::vector<uint64_t> (1024);
    LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*> (storage.data()); }
};

struct Lv2Host : ::testing::Test
{
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    UridMap urids;
    int32_t minBlockValue = 1, maxBlockValue = maxBlock;
    float rate = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<float> controls;
    std::vector<AtomBuffer> atoms;
    std::vector<std::vector<float>> audioIn, audioOut, keyIn;
    int latencyPort = -1;

    void SetUp() override
    {
        world = lilv_world_new();
        LilvNode* path = lilv_new_file_uri (world, nullptr, KORVEL_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, path);
        lilv_node_free (path);
        LilvNode* uri = lilv_new_uri (world, KORVEL_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr);

        const LV2_URID intType = urids (LV2_ATOM__Int), floatType = urids (LV2_ATOM__Float);
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockValue },
            { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockValue },
            { LV2_OPTIONS_INSTANCE, 0, urids ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), floatType, &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &urids.feature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        ASSERT_NE (instance, nullptr);
        connectPorts();
        lilv_instance_activate (instance);
    }

    void TearDown() override
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool portIs (const LilvPort* port, const char* classUri)
    {
        LilvNode* node = lilv_new_uri (world, classUri);
        const bool is = lilv_port_is_a (plugin, port, node);
        lilv_node_free (node);
        return is;
    }

    void connectPorts()
    {
        const uint32_t n = lilv_plugin_get_num_ports (plugin);
        controls.assign (n, 0.0f);
        atoms.resize (n);
        std::vector<float> defaults (n, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        for (uint32_t i = 0; i < n; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = portIs (port, LV2_CORE__InputPort);
            if (portIs (port, LV2_CORE__AudioPort))
            {
                LilvNode* sideChain = lilv_new_uri (world, LV2_CORE_PREFIX "isSideChain");
                const bool key = lilv_port_has_property (plugin, port, sideChain);
                lilv_node_free (sideChain);
                auto& list = key ? keyIn : (input ? audioIn : audioOut);
                list.emplace_back ((size_t) maxBlock, 0.0f);
                lilv_instance_connect_port (instance, i, list.back().data());
            }
            else if (portIs (port, LV2_CORE__ControlPort))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                if (! input)
                    latencyPort = (int) i;
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else
            {
                lilv_instance_connect_port (instance, i, atoms[i].seq());
            }
        }
    }

    void resetAtoms()
    {
        for (size_t i = 0; i < atoms.size(); ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, (uint32_t) i);
            if (portIs (port, LV2_CORE__AudioPort) || portIs (port, LV2_CORE__ControlPort))
                continue;
            auto* seq = atoms[i].seq();
            if (portIs (port, LV2_CORE__InputPort))
            {
                seq->atom.type = urids (LV2_ATOM__Sequence);
                seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                seq->body.unit = 0;
                seq->body.pad = 0;
            }
            else
            {
                seq->atom.type = urids (LV2_ATOM__Chunk);
                seq->atom.size = (uint32_t) (atoms[i].storage.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            }
        }
    }
};
} // namespace

TEST_F (Lv2Host, InstantiatesAndProcessesStereoAudio)
{
    ASSERT_EQ (audioIn.size(), 2u);
    ASSERT_EQ (audioOut.size(), 2u);
    ASSERT_EQ (keyIn.size(), 2u); // the key input, marked as a sidechain
    LilvNode* name = lilv_plugin_get_name (plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "KORVEL");
    lilv_node_free (name);

    // The release's revision is the project's version, as the other formats report it.
    LilvNode* release = lilv_new_uri (world, "http://usefulinc.com/ns/doap#release");
    LilvNode* revision = lilv_new_uri (world, "http://usefulinc.com/ns/doap#revision");
    LilvNode* releaseNode = lilv_world_get (world, lilv_plugin_get_uri (plugin), release, nullptr);
    ASSERT_NE (releaseNode, nullptr);
    LilvNode* version = lilv_world_get (world, releaseNode, revision, nullptr);
    ASSERT_NE (version, nullptr);
    EXPECT_STREQ (lilv_node_as_string (version), KORVEL_PROJECT_VERSION);
    for (LilvNode* n : { release, revision, releaseNode, version })
        lilv_node_free (n);

    double energy = 0.0;
    int position = 0;
    for (int n : { 64, 511, 512, 3 })
    {
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                audioIn[ch][(size_t) i] = 0.25f * (float) std::sin (0.02 * (position + i));
        audioIn[0][0] = std::numeric_limits<float>::quiet_NaN();
        position += n;
        resetAtoms();
        lilv_instance_run (instance, (uint32_t) n);
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                ASSERT_TRUE (std::isfinite (audioOut[ch][(size_t) i]));
                energy += audioOut[ch][(size_t) i] * audioOut[ch][(size_t) i];
            }
    }
    EXPECT_GT (energy, 1.0);
    ASSERT_GE (latencyPort, 0);
    EXPECT_EQ (controls[(size_t) latencyPort], (float) KORVEL_EXPECTED_LATENCY_48K);
}
