/*
 * Runs jobs on one long-lived thread and hands back what a real-time scope saw. The caller places
 * a pointer to its job in pending and sleeps; loop runs the job, stores the report and clears
 * pending, which wakes the caller. One mutex guards this exchange, and one condition variable
 * serves both directions, so each wait checks its own predicate.
 */
#include "RealTimeThread.h"

#include <chrono>
#include <memory>
#include <vector>

namespace korvel::test
{
namespace
{
void warmUp()
{
    // Covers the powers of two from 8 bytes to 4 MiB, with four blocks of a size alive together
    // before they are freed.
    for (size_t size = 8; size <= (size_t) 1 << 22; size *= 2)
    {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (int i = 0; i < 4; ++i)
            blocks.push_back (std::make_unique<char[]> (size));
    }
    std::mutex m;
    std::condition_variable c;
    std::unique_lock lock (m);
    // Nobody notifies this variable, so the wait normally ends by timing out.
    c.wait_for (lock, std::chrono::microseconds (1));
}
} // namespace

RealTimeThread::RealTimeThread()
{
    std::unique_lock lock (mutex);
    bool started = false;
    thread = std::thread ([this, &started] {
        auto why = installSystemCallTrap();
        warmUp();
        {
            std::lock_guard guard (mutex);
            error = std::move (why);
            started = true;
        }
        wake.notify_all();
        loop();
    });
    // The thread writes to started on this stack frame, so the constructor must not return before
    // it is set. By then error is final too.
    wake.wait (lock, [&started] { return started; });
}

RealTimeThread::~RealTimeThread()
{
    {
        std::lock_guard guard (mutex);
        quit = true;
    }
    wake.notify_all();
    thread.join();
}

void RealTimeThread::run (const std::function<void()>& job) { perform (job, false); }

RealTimeReport RealTimeThread::check (const std::function<void()>& job)
{
    perform (job, true);
    return report;
}

// The job is passed by address, which holds because this call blocks until loop has finished with
// it. Calls must not overlap, as a second one would overwrite pending.
void RealTimeThread::perform (const std::function<void()>& job, bool checked)
{
    std::unique_lock lock (mutex);
    pending = &job;
    pendingChecked = checked;
    wake.notify_all();
    wake.wait (lock, [this] { return pending == nullptr; });
}

void RealTimeThread::loop()
{
    std::unique_lock lock (mutex);
    for (;;)
    {
        wake.wait (lock, [this] { return quit || pending != nullptr; });
        // Quitting takes effect only with no job pending.
        if (pending == nullptr)
            return;
        const auto& job = *pending;
        const bool checked = pendingChecked;
        // Unlocking before the scope opens and relocking after it finishes keeps the loop's own
        // locking out of the report.
        lock.unlock();
        RealTimeReport result;
        if (checked)
        {
            RealTimeScope scope;
            job();
            result = scope.finish();
        }
        else
            job();
        lock.lock();
        report = std::move (result);
        pending = nullptr;
        wake.notify_all();
    }
}

} // namespace korvel::test
