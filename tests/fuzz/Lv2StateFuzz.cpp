// The state as an LV2 host hands it over: the built bundle's binary, opened with dlopen and
// instantiated with the features it requires, gets arbitrary bytes through
// LV2_State_Interface::restore as the property its wrapper reads. A restore it refuses changes
// nothing; after one it reports as done, the state it then stores is the plug-in's own with
// every value finite, and it restores into a second instance, which stores the same settings.
//
// The first byte picks what the host offers: the state string (with or without its terminating
// zero), the program number the wrapper also reads, a property of the wrong type, or none.
#include "SavedStateChecks.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{
using korvel::fuzz::check;

class UridMap
{
public:
    LV2_URID map (const char* uri)
    {
        const auto [found, added] = ids.emplace (uri, (LV2_URID) ids.size() + 1);
        if (added)
            uris.push_back (found->first);
        return found->second;
    }

    const char* unmap (LV2_URID id) const { return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr; }

    LV2_URID_Map mapFeature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };
    LV2_URID_Unmap unmapFeature { this, [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return static_cast<UridMap*> (h)->unmap (id); } };

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// What retrieve hands over for one key, and what store receives.
struct Property
{
    std::vector<uint8_t> bytes;
    uint32_t type = 0;
};

class StateHandle
{
public:
    std::map<uint32_t, Property> properties;

    static const void* retrieve (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        auto& self = *static_cast<StateHandle*> (h);
        const auto found = self.properties.find (key);
        if (found == self.properties.end())
            return nullptr;
        *size = found->second.bytes.size();
        *type = found->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.bytes.data();
    }

    static LV2_State_Status store (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        const auto* bytes = static_cast<const uint8_t*> (value);
        static_cast<StateHandle*> (h)->properties[key] = { { bytes, bytes + size }, type };
        return LV2_STATE_SUCCESS;
    }
};

class Lv2Plugin
{
public:
    Lv2Plugin (const LV2_Descriptor& d, const LV2_Feature* const* features)
        : descriptor (d)
    {
        instance = descriptor.instantiate (&descriptor, 48000.0, KORVEL_LV2_BUNDLE "/", features);
        check (instance != nullptr, "the LV2 plug-in does not instantiate");
        state = static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface));
        check (state != nullptr, "the LV2 plug-in has no state interface");
        if (descriptor.activate != nullptr)
            descriptor.activate (instance);
    }

    LV2_State_Status restore (StateHandle& handle) const
    {
        return state->restore (instance, &StateHandle::retrieve, &handle, 0, nullptr);
    }

    // The state property the plug-in stores: its text, terminating zero included.
    Property store (uint32_t key) const
    {
        StateHandle handle;
        check (state->save (instance, &StateHandle::store, &handle, 0, nullptr) == LV2_STATE_SUCCESS, "the LV2 plug-in does not store its state");
        const auto found = handle.properties.find (key);
        check (found != handle.properties.end(), "the LV2 plug-in stores no state property");
        return found->second;
    }

private:
    const LV2_Descriptor& descriptor;
    LV2_Handle instance = nullptr;
    const LV2_State_Interface* state = nullptr;
};

struct Host
{
    UridMap urids;
    uint32_t atomInt = urids.map ("http://lv2plug.in/ns/ext/atom#Int");
    uint32_t atomString = urids.map ("http://lv2plug.in/ns/ext/atom#String");
    uint32_t atomChunk = urids.map ("http://lv2plug.in/ns/ext/atom#Chunk");
    // The wrapper's keys: the plug-in's URI and the property's name.
    uint32_t stateKey = urids.map (KORVEL_LV2_URI ":StateString");
    uint32_t programKey = urids.map (KORVEL_LV2_URI ":Program");
    int32_t blockLength = 512;
    float sampleRate = 48000.0f;
    std::vector<LV2_Options_Option> options {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, urids.map ("http://lv2plug.in/ns/lv2core#sampleRate"), sizeof (float),
          urids.map ("http://lv2plug.in/ns/ext/atom#Float"), &sampleRate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature map { LV2_URID__map, &urids.mapFeature }, unmap { LV2_URID__unmap, &urids.unmapFeature },
        optionsFeature { LV2_OPTIONS__options, options.data() }, bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[5] { &map, &unmap, &optionsFeature, &bounded, nullptr };

    const LV2_Descriptor& descriptor = open();
    Lv2Plugin plugin { descriptor, features }, reloaded { descriptor, features };
    std::set<juce::String> parameterIds = savedParameterIds (plugin);

    // The module stays loaded: hosts do not unload plug-in code whose threads may still run.
    static const LV2_Descriptor& open()
    {
        void* module = dlopen (KORVEL_LV2_BUNDLE "/libKORVEL.so", RTLD_NOW | RTLD_LOCAL);
        check (module != nullptr, "cannot open the LV2 plug-in's binary");
        auto* entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (module, "lv2_descriptor"));
        check (entry != nullptr && entry (0) != nullptr, "the LV2 binary has no descriptor");
        return *entry (0);
    }

    // The state's text decoded to the processor's own binary form, or nothing.
    static std::optional<juce::MemoryBlock> decoded (const Property& stored)
    {
        juce::MemoryBlock binary;
        if (stored.bytes.empty() || stored.bytes.back() != 0
            || ! binary.fromBase64Encoding (juce::String::fromUTF8 ((const char*) stored.bytes.data())))
            return std::nullopt;
        return binary;
    }

    std::set<juce::String> savedParameterIds (const Lv2Plugin& fresh) const
    {
        const auto binary = decoded (fresh.store (stateKey));
        check (binary.has_value(), "the stored LV2 state is not the wrapper's encoding");
        return korvel::fuzz::savedParameterIds (binary->getData(), binary->getSize());
    }

    // The properties the host offers for this input.
    StateHandle offered (const uint8_t* data, size_t size) const
    {
        StateHandle handle;
        std::vector<uint8_t> bytes (data + 1, data + size);
        switch (data[0] & 3u)
        {
            case 0:
                bytes.push_back (0);
                handle.properties[stateKey] = { bytes, atomString };
                break;
            case 1: handle.properties[stateKey] = { bytes, atomString }; break;
            case 2: handle.properties[(data[0] & 4u) != 0 ? programKey : stateKey] = { bytes, (data[0] & 8u) != 0 ? atomInt : atomChunk }; break;
            default: break;
        }
        return handle;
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
    if (size < 1)
        return 0;
    const auto& plugin = host->plugin;
    const auto before = plugin.store (host->stateKey);
    auto handle = host->offered (data, size);
    if (plugin.restore (handle) != LV2_STATE_SUCCESS)
    {
        check (plugin.store (host->stateKey).bytes == before.bytes, "a refused LV2 state changed the settings");
        return 0;
    }
    const auto saved = plugin.store (host->stateKey);
    const auto binary = Host::decoded (saved);
    check (saved.type == host->atomString && binary.has_value(), "the stored LV2 state is not the wrapper's string");
    checkSavedState (binary->getData(), binary->getSize(), host->parameterIds);

    StateHandle again;
    again.properties[host->stateKey] = saved;
    check (host->reloaded.restore (again) == LV2_STATE_SUCCESS, "a stored LV2 state is refused");
    const auto binaryAgain = Host::decoded (host->reloaded.store (host->stateKey));
    check (binaryAgain && sameSavedSettings (binary->getData(), binary->getSize(), binaryAgain->getData(), binaryAgain->getSize()),
           "a stored LV2 state restores as other settings");
    return 0;
}
