/*
 * Records what a preset provider says, so that tests can compare it afterwards. Indexer and
 * Receiver each hold a CLAP callback struct whose data pointer leads back to the object around it,
 * so they have to stay where they were built: a copy's callbacks would still write to the first
 * object. Provider does create and init in its constructor, which is when the indexer is filled.
 * After checking initialised, a test calls describe() with a Receiver of its own to collect the
 * presets.
 */
#pragma once

#include "ClapFixture.h"

#include <clap/factory/preset-discovery.h>

#include <string>
#include <vector>

// The host side of CLAP's preset discovery: an indexer that collects what a provider declares, a
// receiver that collects what it describes, and a provider made from the module's factory.
namespace korvel::claptest
{
// What a provider declares and describes, collected as an indexer does.
struct Indexer
{
    std::vector<std::string> extensions;
    struct Location
    {
        uint32_t flags, kind;
        // Kept apart from the text because a null location is stored as an empty string.
        bool hasLocation;
        std::string location;
    };
    // In the order declared; the tests rely on the positions.
    std::vector<Location> locations;

    // Filled by position, so the entries have to keep the order of CLAP's struct. Soundpacks are
    // accepted without being recorded, and no extensions are offered.
    clap_preset_discovery_indexer_t indexer { CLAP_VERSION, "korvel-clap-test-host", "BRELLOW AUDIO", "", "1.0.0", this,
                                              [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_filetype_t* type) {
                                                  of (i).extensions.emplace_back (type->file_extension != nullptr ? type->file_extension : "");
                                                  return true;
                                              },
                                              [] (const clap_preset_discovery_indexer_t* i, const clap_preset_discovery_location_t* l) {
                                                  of (i).locations.push_back ({ l->flags, l->kind, l->location != nullptr, l->location != nullptr ? l->location : "" });
                                                  return true;
                                              },
                                              [] (const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) { return true; },
                                              [] (const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; } };

    static Indexer& of (const clap_preset_discovery_indexer_t* i) { return *static_cast<Indexer*> (i->indexer_data); }
};

// The receiver builds this by position, so a member moved or added in between has to be matched in
// its begin_preset callback.
struct Preset
{
    std::string name, loadKey;
    bool hasLoadKey = false;
    std::vector<std::string> pluginIds, creators, features;
    uint32_t flags = 0;
};

// A metadata receiver that takes up to `limit` presets, then refuses the next.
struct Receiver
{
    std::vector<Preset> presets;
    std::vector<std::string> errors;
    size_t limit = 1000;
    // Stays 0 for a provider that stops at the first refusal.
    int callsAfterRefusal = 0;
    bool refused = false;

    // Filled by position as well. Callbacks whose values aren't kept still go through current(),
    // so that they count when they come after a refusal.
    clap_preset_discovery_metadata_receiver_t receiver {
        this,
        [] (const clap_preset_discovery_metadata_receiver_t* r, int32_t, const char* message) { of (r).errors.emplace_back (message); },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
            auto& self = of (r);
            if (self.presets.size() >= self.limit)
            {
                // Adds the old value of refused, so the refusing call itself doesn't count. With a
                // limit of 3 the fourth begin_preset sets the flag and a fifth makes the count 1.
                self.callsAfterRefusal += self.refused;
                self.refused = true;
                return false;
            }
            self.presets.push_back ({ name != nullptr ? name : "", key != nullptr ? key : "", key != nullptr, {}, {}, {}, 0 });
            return true;
        },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
            of (r).current().pluginIds.push_back (std::string (id->abi) + ":" + id->id);
        },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char*) { of (r).current(); },
        [] (const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) { of (r).current().flags = flags; },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char* creator) { of (r).current().creators.emplace_back (creator); },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char*) { of (r).current(); },
        [] (const clap_preset_discovery_metadata_receiver_t* r, clap_timestamp, clap_timestamp) { of (r).current(); },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char* feature) { of (r).current().features.emplace_back (feature); },
        [] (const clap_preset_discovery_metadata_receiver_t* r, const char*, const char*) { of (r).current(); },
    };

    static Receiver& of (const clap_preset_discovery_metadata_receiver_t* r) { return *static_cast<Receiver*> (r->receiver_data); }

    // The preset being described; a call after a refusal is counted instead.
    Preset& current()
    {
        callsAfterRefusal += refused;
        // A place to write to when there is no preset to describe: after a refusal, or before the
        // first begin_preset. It spares the callbacks a check and keeps the last accepted preset
        // unchanged.
        static Preset discarded;
        return presets.empty() || refused ? discarded : presets.back();
    }
};

inline const clap_preset_discovery_factory_t* discoveryFactory (const char* id = CLAP_PRESET_DISCOVERY_FACTORY_ID)
{
    // The factory belongs to the module and isn't freed here. Null is passed on for the caller to
    // check.
    return static_cast<const clap_preset_discovery_factory_t*> (theModule().getEntry()->get_factory (id));
}

// A provider from the factory, initialised with the indexer; destroyed with the holder.
struct Provider
{
    Indexer indexer;
    const clap_preset_discovery_provider_t* provider = nullptr;
    bool initialised = false;

    Provider()
    {
        const auto* factory = discoveryFactory();
        // With no factory, or a count other than one, the holder stays uninitialised and the
        // destructor has nothing to destroy.
        if (factory == nullptr || factory->count (factory) != 1)
            return;
        provider = factory->create (factory, &indexer.indexer, factory->get_descriptor (factory, 0)->id);
        // A provider whose init fails is still kept, so that the destructor destroys it.
        initialised = provider != nullptr && provider->init (provider);
    }
    ~Provider()
    {
        if (provider != nullptr)
            provider->destroy (provider);
    }

    // Calls straight through the provider, so initialised has to be checked first.
    bool describe (uint32_t kind, const char* location, Receiver& receiver) const
    {
        return provider->get_metadata (provider, kind, location, &receiver.receiver);
    }
};

} // namespace korvel::claptest
