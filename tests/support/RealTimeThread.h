#pragma once

#include "RealTimeScope.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::test
{

// A thread that stands in for a host's audio thread: it traps its own system calls and runs the
// jobs it is handed, one at a time, each either plainly or inside a real-time scope. Before the
// first job it allocates, frees, locks and waits once of each kind, so that what a sanitizer
// runtime does on a thread's first use of these stays out of every check.
class RealTimeThread
{
public:
    RealTimeThread();
    ~RealTimeThread();

    // Why system calls are not watched on this thread; empty when they are.
    const std::string& trapError() const noexcept { return error; }

    void run (const std::function<void()>& job);
    RealTimeReport check (const std::function<void()>& job);

private:
    void perform (const std::function<void()>& job, bool checked);
    void loop();

    std::mutex mutex;
    std::condition_variable wake;
    const std::function<void()>* pending = nullptr;
    bool pendingChecked = false;
    bool quit = false;
    RealTimeReport report;
    std::string error;
    std::thread thread;
};

} // namespace korvel::test
