/*
 * Lets a CLAP host list the presets without creating the plug-in. The module entry hands out a
 * static factory, the factory creates a provider for the host's indexer, and the provider declares
 * one file type and two locations: the presets inside the plug-in and the user folder. The host
 * then asks for metadata by location, and the provider answers through the receiver's callbacks.
 * Factory presets travel as load keys, which the processor turns back into table positions when
 * the host loads one.
 */
#include "clap/PresetDiscovery.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"
#include "presets/PresetMenu.h"

#include <clap/factory/preset-discovery.h>
#include <clap/plugin-features.h>

#include <cstring>
#include <memory>

namespace korvel::clappresets
{

// The position must lie inside the factory table.
std::string factoryLoadKey (size_t tablePosition)
{
    return factoryPresets()[tablePosition].name;
}

// Reverses factoryLoadKey. A null key gives no result, as CLAP allows a load without one.
std::optional<size_t> factoryPresetForLoadKey (const char* loadKey)
{
    if (loadKey == nullptr)
        return std::nullopt;
    return findFactoryPreset (loadKey);
}

namespace
{
constexpr const char* vendor = "BRELLOW AUDIO";

// Shared by the factory and every provider; its id is also what the factory compares a host's
// request with.
const clap_preset_discovery_provider_descriptor_t descriptor { CLAP_VERSION, KORVEL_CLAP_ID ".presets", "KORVEL presets",
                                                               vendor };

// One provider per indexer; hosts may index in a process of their own, with no plug-in instance.
class Provider
{
public:
    // Fills CLAP's table of C function pointers. These lambdas can't capture, so each finds its
    // object through provider_data, which holds this object's address; the provider must therefore
    // stay where it was created.
    explicit Provider (const clap_preset_discovery_indexer_t& host)
        : indexer (host)
    {
        provider.desc = &descriptor;
        provider.provider_data = this;
        provider.init = [] (const clap_preset_discovery_provider_t* p) { return of (p).declare(); };
        // Ends the ownership that the factory passed to the host with new; the pointer is invalid
        // afterwards.
        provider.destroy = [] (const clap_preset_discovery_provider_t* p) { delete &of (p); };
        provider.get_metadata = [] (const clap_preset_discovery_provider_t* p, uint32_t kind, const char* location,
                                    const clap_preset_discovery_metadata_receiver_t* receiver) {
            return receiver != nullptr && of (p).describe (kind, location, *receiver);
        };
        provider.get_extension = [] (const clap_preset_discovery_provider_t*, const char*) -> const void* {
            return nullptr;
        };
    }

    const clap_preset_discovery_provider_t* get() const noexcept { return &provider; }

private:
    static Provider& of (const clap_preset_discovery_provider_t* p) { return *static_cast<Provider*> (p->provider_data); }

    // Runs as the provider's init. The first declaration the indexer refuses stops the chain and
    // makes init return false.
    bool declare()
    {
        const clap_preset_discovery_filetype_t filetype { "KORVEL preset", "A user preset saved from KORVEL's panel",
                                                          fileExtension };
        // Presets inside the plug-in have no path, so the location is null.
        const clap_preset_discovery_location_t factory { CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT, "KORVEL factory presets",
                                                         CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr };
        const clap_preset_discovery_location_t user { CLAP_PRESET_DISCOVERY_IS_USER_CONTENT, "KORVEL user presets",
                                                      CLAP_PRESET_DISCOVERY_LOCATION_FILE, userFolder.toRawUTF8() };
        return indexer.declare_filetype (&indexer, &filetype) && indexer.declare_location (&indexer, &factory)
            && indexer.declare_location (&indexer, &user);
    }

    // Handles the two location kinds that declare announces; any other kind, or a file kind
    // without a path, goes to the receiver as an error.
    bool describe (uint32_t kind, const char* location, const clap_preset_discovery_metadata_receiver_t& receiver) const
    {
        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN)
            return describeFactoryPresets (receiver);
        if (kind == CLAP_PRESET_DISCOVERY_LOCATION_FILE && location != nullptr)
            return describeFile (juce::String::fromUTF8 (location), receiver);
        receiver.on_error (&receiver, 0, "unknown preset location");
        return false;
    }

    // Call only after begin_preset has returned true, since the receiver applies these details to
    // the preset begun last.
    static void addPlugin (const clap_preset_discovery_metadata_receiver_t& receiver, uint32_t flags)
    {
        const clap_universal_plugin_id_t plugin { "clap", KORVEL_CLAP_ID };
        receiver.add_plugin_id (&receiver, &plugin);
        receiver.set_flags (&receiver, flags);
        receiver.add_feature (&receiver, CLAP_PLUGIN_FEATURE_AUDIO_EFFECT);
    }

    static bool describeFactoryPresets (const clap_preset_discovery_metadata_receiver_t& receiver)
    {
        const auto& table = factoryPresets();
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto key = factoryLoadKey (i);
            // A refusal means the receiver wants no more presets. That is a normal end, not a
            // failure, hence true.
            if (! receiver.begin_preset (&receiver, table[i].name.c_str(), key.c_str()))
                return true;
            addPlugin (receiver, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
            receiver.add_creator (&receiver, vendor);
            // Presets without a category keep just the audio-effect feature.
            if (! table[i].category.empty())
                receiver.add_feature (&receiver, table[i].category.c_str());
        }
        return true;
    }

    static bool describeFile (const juce::String& path, const clap_preset_discovery_metadata_receiver_t& receiver)
    {
        // A relative path becomes an empty File and is rejected below, instead of being resolved
        // against some working directory.
        const juce::File file (juce::File::isAbsolutePath (path) ? path : juce::String());
        // The file is parsed only to find out whether it is a preset; the contents are not kept.
        if (file == juce::File() || ! presetfile::read (file))
        {
            receiver.on_error (&receiver, 0, "not a readable KORVEL preset file");
            return false;
        }
        // A single-preset file needs neither name nor key; the name is the one the panel shows.
        if (receiver.begin_preset (&receiver, userPresetName (file).toRawUTF8(), nullptr))
            addPlugin (receiver, CLAP_PRESET_DISCOVERY_IS_USER_CONTENT);
        // Also true when the receiver declined the preset, because the file itself was readable.
        return true;
    }

    clap_preset_discovery_provider_t provider {};
    // Held by reference, so the host's indexer has to outlive the provider.
    const clap_preset_discovery_indexer_t& indexer;
    // Kept as a member so that the raw path pointer passed in declare refers to a string that
    // lives as long as the provider.
    const juce::String userFolder = presetFolder().getFullPathName();
};

// Offers exactly one provider: index 0 gives the descriptor, any higher index gives null.
const clap_preset_discovery_factory_t factory {
    [] (const clap_preset_discovery_factory_t*) -> uint32_t { return 1; },
    [] (const clap_preset_discovery_factory_t*, uint32_t index) { return index == 0 ? &descriptor : nullptr; },
    [] (const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
        const char* providerId) -> const clap_preset_discovery_provider_t* {
        if (indexer == nullptr || providerId == nullptr || std::strcmp (providerId, descriptor.id) != 0)
            return nullptr;
        // The host owns the result and releases it through the provider's destroy callback.
        return (new Provider (*indexer))->get();
    },
};
} // namespace
} // namespace korvel::clappresets

// The wrapper's entry asks here for every factory but the plug-in factory.
const void* JUCE_CALLTYPE clapJuceExtensionCustomFactory (const char* factoryId)
{
    // Both the current and the compatibility ID lead to the same factory; any other ID, or null,
    // gets null.
    if (factoryId != nullptr
        && (std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0
            || std::strcmp (factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0))
        return &korvel::clappresets::factory;
    return nullptr;
}
