#include "render/Interruption.h"

#include <climits>
#include <csignal>
#include <cstring>

#include <atomic>
#include <unistd.h>

namespace korvel::render::interruption
{
namespace
{
static_assert (std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
               "the handler may only touch lock-free atomics");

std::atomic<int> received { 0 };
std::atomic<bool> reported { false };

// A file being written, in memory the handler can read without allocating: empty, being filled
// in, or armed.
struct Slot
{
    enum State : int
    {
        empty,
        filling,
        armed
    };
    std::atomic<int> state { empty };
    char path[PATH_MAX] {};
};

// Enough for a file on every worker and the state file.
Slot slots[260];

void removeArmedFiles() noexcept
{
    for (auto& slot : slots)
        if (slot.state.load() == Slot::armed)
            ::unlink (slot.path);
}

void writeReport (int number) noexcept
{
    if (reported.exchange (true))
        return;
    const char* line = number == SIGTERM ? "korvel-render: stopped by SIGTERM; no partial output left\n"
                                         : "korvel-render: stopped by SIGINT; no partial output left\n";
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, line, std::strlen (line));
}

// Only async-signal-safe calls: atomics, unlink, write and _exit.
void onSignal (int number)
{
    int none = 0;
    if (received.compare_exchange_strong (none, number))
        return;
    // Asked twice: the workers may be slow to notice, so their files go now. A slot refilled
    // between the check and the unlink can only name another file being written.
    removeArmedFiles();
    writeReport (none);
    ::_exit (128 + none);
}
} // namespace

void install()
{
    struct sigaction action
    {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

int signalReceived() noexcept
{
    return received.load();
}

int exitStatus() noexcept
{
    return 128 + received.load();
}

void report() noexcept
{
    writeReport (received.load());
}

int track (const char* path) noexcept
{
    const auto length = std::strlen (path);
    if (length >= PATH_MAX)
        return -1;
    for (int i = 0; i < (int) std::size (slots); ++i)
    {
        auto& slot = slots[i];
        int expected = Slot::empty;
        if (slot.state.compare_exchange_strong (expected, Slot::filling))
        {
            std::memcpy (slot.path, path, length + 1);
            slot.state.store (Slot::armed);
            return i;
        }
    }
    return -1;
}

void untrack (int slot) noexcept
{
    if (slot >= 0)
        slots[slot].state.store (Slot::empty);
}

} // namespace korvel::render::interruption
