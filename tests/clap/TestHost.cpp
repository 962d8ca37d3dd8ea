/*
 * Stands in for a CLAP host towards one plug-in instance. The plug-in asks extension() for a table
 * of callbacks, and these find their TestHost through host_data and mostly count or record the
 * call. Timers, descriptors and the callback request are stored and acted on later by pump(), on
 * the thread that calls it. The plug-in has to be attached first, as without it the loop calls
 * nothing.
 */
#include "TestHost.h"

#include <algorithm>
#include <cstring>
#include <poll.h>

namespace korvel::claptest
{
namespace
{
// One flag per thread, so marking one thread leaves the answers on others unchanged.
thread_local bool onAudioThread = false;
}

void TestHost::setAudioThread (bool isAudio) noexcept { onAudioThread = isAudio; }

// The constructing thread counts as the main thread, so the host has to be made on the thread that
// will pump it.
TestHost::TestHost()
    : mainThread (std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "korvel-clap-test-host";
    host.vendor = "BRELLOW AUDIO";
    host.url = "";
    host.version = "1.0.0";
    host.get_extension = &TestHost::extension;
    // Counted but not carried out; a test that wants the restart does it itself.
    host.request_restart = [] (const clap_host_t* h) { ++of (h).restartRequests; };
    host.request_process = [] (const clap_host_t*) {};
    // Just noted here, so on_main_thread runs from pump() and not from inside the plug-in's own
    // request.
    host.request_callback = [] (const clap_host_t* h) { of (h).callbackRequested = true; };
}

// The two answers are independent: a main thread marked with setAudioThread is reported as both
// while the mark is set.
const clap_host_thread_check_t TestHost::threadCheck {
    [] (const clap_host_t* h) { return std::this_thread::get_id() == of (h).mainThread; },
    [] (const clap_host_t*) { return onAudioThread; },
};

const clap_host_timer_support_t TestHost::timerSupport {
    [] (const clap_host_t* h, uint32_t periodMs, clap_id* id) {
        auto& self = of (h);
        *id = self.nextTimer++;
        // A period of 0 is raised to 1 ms, so the next due time always lies ahead of the current
        // one.
        const std::chrono::milliseconds period (std::max<uint32_t> (periodMs, 1));
        // First due one full period after registration, not at once.
        self.timers.push_back ({ *id, period, std::chrono::steady_clock::now() + period });
        return true;
    },
    [] (const clap_host_t* h, clap_id id) {
        auto& t = of (h).timers;
        const auto before = t.size();
        t.erase (std::remove_if (t.begin(), t.end(), [id] (const Timer& x) { return x.id == id; }), t.end());
        // The size changes only if the id was registered, so an unknown timer gives false.
        return t.size() != before;
    },
};

const clap_host_posix_fd_support_t TestHost::fdSupport {
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        of (h).fds.push_back ({ fd, flags });
        return true;
    },
    [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
        // Changes the flags of the first matching entry; a descriptor that isn't registered gives
        // false.
        for (auto& f : of (h).fds)
            if (f.fd == fd)
            {
                f.flags = flags;
                return true;
            }
        return false;
    },
    [] (const clap_host_t* h, int fd) {
        auto& f = of (h).fds;
        const auto before = f.size();
        f.erase (std::remove_if (f.begin(), f.end(), [fd] (const Fd& x) { return x.fd == fd; }), f.end());
        return f.size() != before;
    },
};

const clap_host_log_t TestHost::log {
    [] (const clap_host_t* h, clap_log_severity, const char* msg) { of (h).logLines.emplace_back (msg != nullptr ? msg : ""); },
};

const clap_host_params_t TestHost::params {
    [] (const clap_host_t* h, clap_param_rescan_flags) { ++of (h).paramRescans; },
    [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [] (const clap_host_t*) {},
};

const clap_host_latency_t TestHost::latency {
    [] (const clap_host_t* h) { ++of (h).latencyChanges; },
};

const clap_host_state_t TestHost::state {
    [] (const clap_host_t* h) { ++of (h).stateDirty; },
};

// Agrees to what the plug-in asks about its window without doing anything.
const clap_host_gui_t TestHost::gui {
    [] (const clap_host_t*) {},
    [] (const clap_host_t*, uint32_t, uint32_t) { return true; },
    [] (const clap_host_t*) { return true; },
    [] (const clap_host_t*) { return true; },
    [] (const clap_host_t*, bool) {},
};

const clap_host_audio_ports_t TestHost::audioPorts {
    [] (const clap_host_t*, uint32_t) { return true; },
    [] (const clap_host_t*, uint32_t) {},
};

// The first callback reports a failed load and the second a finished one, told apart by the
// leading flag. The system error and the message are not kept.
const clap_host_preset_load_t TestHost::presetLoad {
    [] (const clap_host_t* h, uint32_t kind, const char* location, const char* key, int32_t, const char*) {
        of (h).presetReports.push_back ({ true, kind, location != nullptr ? location : "", key != nullptr ? key : "" });
    },
    [] (const clap_host_t* h, uint32_t kind, const char* location, const char* key) {
        of (h).presetReports.push_back ({ false, kind, location != nullptr ? location : "", key != nullptr ? key : "" });
    },
};

const void* TestHost::extension (const clap_host_t*, const char* id)
{
    // Built anew for each call, but the pointers lead to static tables, so what is returned stays
    // valid afterwards.
    const struct
    {
        const char* id;
        const void* ext;
    } table[] = {
        { CLAP_EXT_THREAD_CHECK, &threadCheck },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &fdSupport },
        { CLAP_EXT_LOG, &log },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_PRESET_LOAD, &presetLoad },
    };
    // Compared by content, since the plug-in's id strings are at other addresses than the host's.
    // An extension not listed gives null.
    for (const auto& e : table)
        if (std::strcmp (id, e.id) == 0)
            return e.ext;
    return nullptr;
}

void TestHost::pump (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // The condition is checked at the end, so even a duration of 0 gives one full turn.
    do
    {
        if (plugin != nullptr && callbackRequested)
        {
            // Cleared before the call, so a request made from within on_main_thread is kept for
            // the next turn.
            callbackRequested = false;
            plugin->on_main_thread (plugin);
        }

        // Rebuilt each turn because handlers may change the registered descriptors. The wait ends
        // after 2 ms at the latest, so timers still get their turn when no descriptor is ready.
        std::vector<pollfd> polled;
        for (const auto& f : fds)
            polled.push_back ({ f.fd, (short) ((f.flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0), 0 });
        ::poll (polled.data(), (nfds_t) polled.size(), 2);
        const auto* fdExt = plugin != nullptr
            ? static_cast<const clap_plugin_posix_fd_support_t*> (plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT))
            : nullptr;
        // Goes through the polled copy, so on_fd may register or unregister descriptors without
        // upsetting this loop.
        for (const auto& p : polled)
            if (fdExt != nullptr && (p.revents & POLLIN) != 0)
                fdExt->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);

        const auto* timerExt = plugin != nullptr
            ? static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT))
            : nullptr;
        const auto now = std::chrono::steady_clock::now();
        // Copied: a timer's callback may register or unregister timers.
        const auto due = timers;
        for (const auto& t : due)
            if (timerExt != nullptr && now >= t.due)
            {
                // The copy is not enough here: the new due time has to go into the live list, and
                // by id, as positions may have shifted. It counts from now, so a late timer fires
                // once instead of catching up: with a period of 10 ms, due at 100 and reached at
                // 135, it is next due at 145.
                for (auto& live : timers)
                    if (live.id == t.id)
                        live.due = now + live.period;
                timerExt->on_timer (plugin, t.id);
            }
    } while (std::chrono::steady_clock::now() < end);
}
} // namespace korvel::claptest
