/*
 * Plays the LV2 host for one plug-in instance in a GoogleTest fixture. SetUp builds the option and
 * feature lists from the fixture's own members, instantiates the plug-in, has connectPorts hand it
 * the port buffers and then activates it; TearDown undoes this in reverse. The plug-in works
 * through raw pointers into those members, so the buffers must not be resized once connected. A
 * test fills audioIn, calls resetAtoms, runs the instance and then reads audioOut and controls.
 */
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// The built LV2 bundle loaded with lilv, the reference LV2 host library, as a host instantiates
// it: the features it requires, every port connected, activated.
namespace korvel::lv2test
{
inline constexpr double sampleRate = 48000.0;
// Both the largest block announced in the options and the length of each audio buffer, so running
// more frames than this would overrun the buffers.
inline constexpr int32_t maxBlock = 512;

// A minimal URID map and its inverse, as every LV2 host provides.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    std::map<LV2_URID, std::string> uris;
    // Both features carry this object's address as their handle, so a copied map would still call
    // back into the original.
    LV2_URID_Map feature { this, &UridMap::map };
    LV2_URID_Unmap unmapFeature { this, &UridMap::unmap };

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        // The size is read before the insertion, so the first URI gets 1 and the second 2; 0 stays
        // free because LV2 reserves it for "no URID". A URI already in the map keeps its number.
        auto [it, added] = self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1);
        if (added)
            self.uris[it->second] = uri;
        return it->second;
    }
    static const char* unmap (LV2_URID_Unmap_Handle handle, LV2_URID id)
    {
        const auto& uris = static_cast<UridMap*> (handle)->uris;
        const auto found = uris.find (id);
        // The pointer refers to a string inside the map and stays valid as more URIs are added,
        // since std::map does not move its entries.
        return found != uris.end() ? found->second.c_str() : nullptr;
    }
    LV2_URID operator() (const char* uri) { return map (this, uri); }
};

struct AtomBuffer
{
    // Elements of 64 bits give the 8-byte alignment atoms need; 1024 of them make 8192 bytes.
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
    std::vector<const LV2_Feature*> features; // null-terminated
    std::vector<float> controls;
    std::vector<AtomBuffer> atoms;
    std::vector<std::vector<float>> audioIn, audioOut, keyIn;
    int latencyPort = -1;

    void SetUp() override
    {
        world = lilv_world_new();
        // The trailing slash is required: lilv takes a bundle as a directory URI.
        LilvNode* path = lilv_new_file_uri (world, nullptr, KORVEL_LV2_BUNDLE "/");
        lilv_world_load_bundle (world, path);
        lilv_node_free (path);
        LilvNode* uri = lilv_new_uri (world, KORVEL_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        ASSERT_NE (plugin, nullptr);

        const LV2_URID intType = urids (LV2_ATOM__Int), floatType = urids (LV2_ATOM__Float);
        // Each entry points at a fixture member, so the values must outlive the instance. The
        // zeroed last entry ends the array.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlockValue },
            { LV2_OPTIONS_INSTANCE, 0, urids (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlockValue },
            { LV2_OPTIONS_INSTANCE, 0, urids ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), floatType, &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &urids.feature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, sampleRate, features.data());
        ASSERT_NE (instance, nullptr);
        connectPorts();
        lilv_instance_activate (instance);
    }

    void TearDown() override
    {
        // A failed assertion in SetUp still leads here, possibly before an instance exists.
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
        // Sized once, before the loop, because the addresses of single elements go to the plug-in
        // below.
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
                // Growing the outer list moves the inner vectors but not their heap storage, so
                // pointers connected earlier stay valid.
                list.emplace_back ((size_t) maxBlock, 0.0f);
                lilv_instance_connect_port (instance, i, list.back().data());
            }
            else if (portIs (port, LV2_CORE__ControlPort))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                // With several output control ports the last one would win.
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

    // Call before each run: the plug-in writes its own header over an output buffer, which erases
    // the capacity it was given.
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
                // Counting just the sequence body's header makes this a sequence without events.
                seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
                seq->body.unit = 0;
                seq->body.pad = 0;
            }
            else
            {
                seq->atom.type = urids (LV2_ATOM__Chunk);
                // An output announces its free space as a chunk: 8192 bytes less the 8-byte atom
                // header gives 8184.
                seq->atom.size = (uint32_t) (atoms[i].storage.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            }
        }
    }
};
} // namespace korvel::lv2test
