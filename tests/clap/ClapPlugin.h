#pragma once

#include "ClapModule.h"
#include "TestHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One plug-in instance through the CLAP calls a host makes, with the host it talks to.
namespace korvel::claptest
{
struct ParamChange
{
    clap_id id;
    double value;
    uint32_t time = 0;
};

class ClapPlugin
{
public:
    ClapPlugin (const ClapModule& module, const char* pluginId);
    ~ClapPlugin();

    ClapPlugin (const ClapPlugin&) = delete;
    ClapPlugin& operator= (const ClapPlugin&) = delete;

    bool isValid() const noexcept { return plugin != nullptr; }
    const clap_plugin_t* get() const noexcept { return plugin; }
    TestHost& getHost() noexcept { return host; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    // Processes interleaved audio of `channels` channels in place, starting processing first if
    // needed; the changes arrive as the block's input events. A key, when given (interleaved, of
    // `keyChannels` channels), goes to the second input port; without one the host hands the
    // main port alone.
    clap_process_status process (std::vector<float>& interleaved, uint32_t channels, uint32_t frames,
                                 const std::vector<ParamChange>& changes = {}, size_t offsetFrames = 0,
                                 const std::vector<float>* key = nullptr, uint32_t keyChannels = 0);

    std::vector<clap_param_info> paramInfos() const;
    std::optional<clap_id> paramIdByName (const std::string& name) const;
    double paramValue (clap_id id) const;
    // Hands changes over outside processing (clap.params flush), as hosts do without audio.
    void flush (const std::vector<ParamChange>& changes);

    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& bytes);

    uint32_t latency() const;

private:
    TestHost host;
    const clap_plugin_t* plugin = nullptr;
    bool active = false, processing = false;
    int64_t steadyTime = 0;
    std::vector<std::vector<float>> inputs, outputs, keyInputs;
};
} // namespace korvel::claptest
