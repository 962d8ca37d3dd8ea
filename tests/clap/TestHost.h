#pragma once

#include <clap/clap.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// The host side one plug-in instance talks to: the extensions a Linux host offers (thread check,
// timers and file descriptors for the plug-in's event loop, log, the change notices of params,
// latency, state, gui and audio ports, and the preset loads it reports), with a main loop the
// tests pump.
namespace korvel::claptest
{
class TestHost
{
public:
    TestHost();

    TestHost (const TestHost&) = delete;
    TestHost& operator= (const TestHost&) = delete;

    const clap_host_t* get() const noexcept { return &host; }

    // The instance whose timers, descriptors and main-thread callbacks the loop runs.
    void attach (const clap_plugin_t* p) noexcept { plugin = p; }

    // Runs the main loop for a while: due timers, readable descriptors, requested callbacks.
    void pump (std::chrono::milliseconds duration);

    // Marks the calling thread as the audio thread for the thread check while it processes.
    static void setAudioThread (bool isAudio) noexcept;

    // What the plug-in reported through the host's preset-load extension, in order.
    struct PresetReport
    {
        bool error;
        uint32_t kind;
        std::string location, loadKey;
    };
    std::vector<PresetReport> presetReports;

    int latencyChanges = 0;
    int paramRescans = 0;
    int stateDirty = 0;
    int restartRequests = 0;
    std::vector<std::string> logLines;

private:
    struct Timer
    {
        clap_id id;
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };
    struct Fd
    {
        int fd;
        clap_posix_fd_flags_t flags;
    };

    static TestHost& of (const clap_host_t* h) { return *static_cast<TestHost*> (h->host_data); }
    static const void* extension (const clap_host_t*, const char* id);

    clap_host_t host {};
    const clap_plugin_t* plugin = nullptr;
    std::thread::id mainThread;
    std::vector<Timer> timers;
    std::vector<Fd> fds;
    clap_id nextTimer = 1;
    bool callbackRequested = false;

    static const clap_host_thread_check_t threadCheck;
    static const clap_host_timer_support_t timerSupport;
    static const clap_host_posix_fd_support_t fdSupport;
    static const clap_host_log_t log;
    static const clap_host_params_t params;
    static const clap_host_latency_t latency;
    static const clap_host_state_t state;
    static const clap_host_gui_t gui;
    static const clap_host_audio_ports_t audioPorts;
    static const clap_host_preset_load_t presetLoad;
};
} // namespace korvel::claptest
