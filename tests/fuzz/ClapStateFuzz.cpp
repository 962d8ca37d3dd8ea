// The state as a CLAP host hands it over: the built KORVEL.clap, opened and activated as a host
// does, gets arbitrary bytes through clap_plugin_state::load in reads of varying size, short reads
// and now and then a failing read. A load it refuses changes nothing; after one it reports as
// done, every parameter is finite and in its range, and the state saved then loads into a second
// instance, which saves it back with the same settings.
//
// The first byte picks the read sizes, the second whether and where a read fails; the rest is the
// state.
#include "../clap/ClapPlugin.h"
#include "SavedStateChecks.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace
{
using korvel::claptest::ClapModule;
using korvel::claptest::ClapPlugin;

struct Host
{
    ClapModule module { KORVEL_CLAP_FILE };
    ClapPlugin plugin { module, KORVEL_CLAP_ID }, reloaded { module, KORVEL_CLAP_ID };

    Host()
    {
        korvel::fuzz::check (module.isOpen() && plugin.isValid() && reloaded.isValid(), "cannot instantiate the CLAP plug-in");
        korvel::fuzz::check (plugin.activate (48000.0, 512) && reloaded.activate (48000.0, 512), "cannot activate the CLAP plug-in");
        const auto fresh = plugin.saveState();
        parameterIds = korvel::fuzz::savedParameterIds (fresh.data(), fresh.size());
    }

    std::set<juce::String> parameterIds;
};

Host* host = nullptr;

// Hands the bytes over as a host reading a file or a project chunk might.
struct ChunkedStream
{
    const uint8_t* data;
    size_t size, position = 0;
    uint32_t longestRead, random;
    int failingRead; // counted from 1; 0 for none
    int reads = 0;
    clap_istream_t stream { this, &read };

    ChunkedStream (const uint8_t* d, size_t n, uint8_t sizes, uint8_t failure)
        : data (d)
        , size (n)
        , longestRead (std::array<uint32_t, 4> { 1, 17, 600, 1u << 16 }[sizes & 3u])
        , random (sizes)
        , failingRead (failure < 8 ? failure + 1 : 0)
    {
    }

    static int64_t read (const clap_istream_t* s, void* buffer, uint64_t wanted)
    {
        auto& self = *static_cast<ChunkedStream*> (s->ctx);
        if (++self.reads == self.failingRead)
            return -1;
        self.random = self.random * 1103515245u + 12345u;
        const uint64_t mostThisTime = 1u + (self.random >> 8) % self.longestRead;
        const auto n = (size_t) std::min<uint64_t> ({ wanted, self.size - self.position, mostThisTime });
        if (n > 0)
            std::memcpy (buffer, self.data + self.position, n);
        self.position += n;
        return (int64_t) n;
    }
};

void checkParameters (const ClapPlugin& plugin)
{
    for (const auto& info : plugin.paramInfos())
    {
        const double v = plugin.paramValue (info.id);
        korvel::fuzz::check (std::isfinite (v) && v >= info.min_value && v <= info.max_value, "CLAP parameter value outside its range");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    host = new Host(); // kept to the end: teardown order at exit is not under test
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace korvel::fuzz;
    if (size < 2)
        return 0;
    auto& plugin = host->plugin;
    const auto* state = plugin.extension<clap_plugin_state_t> (CLAP_EXT_STATE);
    const auto before = plugin.saveState();

    ChunkedStream in (data + 2, size - 2, data[0], data[1]);
    if (! state->load (plugin.get(), &in.stream))
    {
        check (plugin.saveState() == before, "a refused CLAP state changed the settings");
        return 0;
    }
    check (in.failingRead == 0 || in.reads < in.failingRead, "a CLAP state load reported done after a failing read");
    checkParameters (plugin);
    const auto saved = plugin.saveState();
    checkSavedState (saved.data(), saved.size(), host->parameterIds);
    check (host->reloaded.loadState (saved), "a saved CLAP state is refused");
    const auto again = host->reloaded.saveState();
    check (sameSavedSettings (saved.data(), saved.size(), again.data(), again.size()), "a saved CLAP state loads as other settings");
    return 0;
}
