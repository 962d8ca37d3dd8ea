/*
 * Turns plain vectors and value changes into the C structures and callbacks that CLAP calls
 * expect, and keeps the instance's life cycle in order. The constructor creates and initialises
 * the plug-in, activate and the first process call bring it into the running state, and deactivate
 * undoes both. The small adapters below serve events and state bytes through callbacks that find
 * their object again by the ctx pointer. Methods other than isValid, get and getHost need a valid
 * instance.
 */
#include "ClapPlugin.h"

#include <algorithm>
#include <cstring>

namespace korvel::claptest
{
namespace
{
// The list's ctx is the object's own address, so an InputEvents must stay where it was built and
// outlive the call that reads it. Events keep the caller's order, and CLAP wants them sorted by
// time, so callers pass changes in rising time.
struct InputEvents
{
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list { this, &size, &get };

    explicit InputEvents (const std::vector<ParamChange>& changes)
    {
        for (const auto& c : changes)
        {
            clap_event_param_value_t e {};
            e.header = { sizeof (e), c.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            e.param_id = c.id;
            // -1 is CLAP's wildcard: the change applies to the whole parameter, not to one note,
            // port, channel or key.
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = c.value;
            events.push_back (e);
        }
    }

    static uint32_t size (const clap_input_events_t* l) { return (uint32_t) static_cast<const InputEvents*> (l->ctx)->events.size(); }
    static const clap_event_header_t* get (const clap_input_events_t* l, uint32_t i)
    {
        return &static_cast<const InputEvents*> (l->ctx)->events[i].header;
    }
};

// Takes whatever the plug-in sends back (gestures, values) and drops it.
const clap_output_events_t outputEvents { nullptr, [] (const clap_output_events_t*, const clap_event_header_t*) { return true; } };

struct OutStream
{
    std::vector<uint8_t> bytes;
    clap_ostream_t stream { this, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                               auto& out = static_cast<OutStream*> (s->ctx)->bytes;
                               const auto* p = static_cast<const uint8_t*> (data);
                               out.insert (out.end(), p, p + size);
                               return (int64_t) size;
                           } };
};

// Hands the bytes over in small pieces, as a host reading from disk may.
struct InStream
{
    const std::vector<uint8_t>& bytes;
    size_t position = 0;
    clap_istream_t stream { this, [] (const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                               auto& self = *static_cast<InStream*> (s->ctx);
                               // A read yields the least of the requested size, the bytes left and
                               // 1000. For 2500 bytes and large requests that is 1000, 1000, 500,
                               // then 0, which marks the end of the stream.
                               const size_t n = std::min<size_t> ({ (size_t) size, self.bytes.size() - self.position, 1000 });
                               if (n > 0)
                                   std::memcpy (data, self.bytes.data() + self.position, n);
                               self.position += n;
                               return (int64_t) n;
                           } };
};
} // namespace

ClapPlugin::ClapPlugin (const ClapModule& module, const char* pluginId)
{
    if (module.factory() == nullptr)
        return;
    plugin = module.factory()->create_plugin (module.factory(), host.get(), pluginId);
    if (plugin == nullptr)
        return;
    // Attached before init, because the plug-in may call the host from inside it.
    host.attach (plugin);
    if (! plugin->init (plugin))
    {
        // A plug-in whose init fails must still be destroyed. The null pointer then makes isValid
        // false and keeps the destructor from destroying it again.
        plugin->destroy (plugin);
        plugin = nullptr;
        host.attach (nullptr);
    }
}

ClapPlugin::~ClapPlugin()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
}

bool ClapPlugin::activate (double sampleRate, uint32_t maxFrames)
{
    // A second activate, say at a new rate, is only legal on an inactive plug-in.
    deactivate();
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    return active;
}

void ClapPlugin::deactivate()
{
    // CLAP wants stop_processing on the audio thread and before deactivate, so the calling thread
    // takes that role for the one call.
    if (processing)
    {
        TestHost::setAudioThread (true);
        plugin->stop_processing (plugin);
        TestHost::setAudioThread (false);
        processing = false;
    }
    if (active)
        plugin->deactivate (plugin);
    active = false;
}

clap_process_status ClapPlugin::process (std::vector<float>& interleaved, uint32_t channels, uint32_t frames,
                                         const std::vector<ParamChange>& changes, size_t offsetFrames,
                                         const std::vector<float>* key, uint32_t keyChannels)
{
    TestHost::setAudioThread (true);
    // Once started, processing stays on across calls until deactivate clears the flag.
    if (! processing)
        processing = plugin->start_processing (plugin);

    // CLAP takes one array per channel, so the interleaved block is split here and joined again
    // after the call. With 2 channels and an offset of 512, frame 3 of channel 1 is sample (512 +
    // 3) * 2 + 1 = 1031.
    inputs.assign (channels, std::vector<float> (frames));
    outputs.assign (channels, std::vector<float> (frames));
    std::vector<float*> in (channels), out (channels);
    for (uint32_t ch = 0; ch < channels; ++ch)
    {
        for (uint32_t i = 0; i < frames; ++i)
            inputs[ch][i] = interleaved[(offsetFrames + i) * channels + ch];
        in[ch] = inputs[ch].data();
        out[ch] = outputs[ch].data();
    }
    keyInputs.assign (key != nullptr ? keyChannels : 0, std::vector<float> (frames));
    std::vector<float*> keyLines;
    for (uint32_t ch = 0; ch < keyInputs.size(); ++ch)
    {
        for (uint32_t i = 0; i < frames; ++i)
            keyInputs[ch][i] = (*key)[(offsetFrames + i) * keyChannels + ch];
        keyLines.push_back (keyInputs[ch].data());
    }
    clap_audio_buffer_t inBuffers[2] { { in.data(), nullptr, channels, 0, 0 }, { keyLines.data(), nullptr, keyChannels, 0, 0 } };
    clap_audio_buffer_t outBuffer { out.data(), nullptr, channels, 0, 0 };
    InputEvents events (changes);

    clap_process_t p {};
    p.steady_time = steadyTime;
    p.frames_count = frames;
    p.audio_inputs = inBuffers;
    p.audio_outputs = &outBuffer;
    // The key buffer is built either way but counted only when a key was given.
    p.audio_inputs_count = key != nullptr ? 2 : 1;
    p.audio_outputs_count = 1;
    p.in_events = &events.list;
    p.out_events = &outputEvents;
    const auto status = plugin->process (plugin, &p);
    steadyTime += frames;
    TestHost::setAudioThread (false);

    for (uint32_t ch = 0; ch < channels; ++ch)
        for (uint32_t i = 0; i < frames; ++i)
            interleaved[(offsetFrames + i) * channels + ch] = outputs[ch][i];
    return status;
}

std::vector<clap_param_info> ClapPlugin::paramInfos() const
{
    std::vector<clap_param_info> infos;
    const auto* params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return infos;
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info info {};
        // An index whose get_info fails is left out, so positions in the result need not match the
        // plug-in's indices.
        if (params->get_info (plugin, i, &info))
            infos.push_back (info);
    }
    return infos;
}

std::optional<clap_id> ClapPlugin::paramIdByName (const std::string& name) const
{
    for (const auto& info : paramInfos())
        if (name == info.name)
            return info.id;
    return std::nullopt;
}

double ClapPlugin::paramValue (clap_id id) const
{
    double value = -1.0;
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (plugin, id, &value);
    return value;
}

void ClapPlugin::flush (const std::vector<ParamChange>& changes)
{
    InputEvents events (changes);
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (plugin, &events.list, &outputEvents);
}

std::vector<uint8_t> ClapPlugin::saveState() const
{
    OutStream out;
    // A failed save gives an empty vector, so callers check for that before using the bytes.
    if (! extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (plugin, &out.stream))
        return {};
    return out.bytes;
}

bool ClapPlugin::loadState (const std::vector<uint8_t>& bytes)
{
    InStream in { bytes };
    return extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (plugin, &in.stream);
}

uint32_t ClapPlugin::latency() const
{
    const auto* ext = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    return ext != nullptr ? ext->get (plugin) : 0;
}
} // namespace korvel::claptest
