#pragma once

#include <array>

// Counts the lock calls the calling thread makes while a count runs: the pthread mutex, rwlock
// and spin locks, the condition waits and the semaphore waits, try-locks apart. The test program
// defines these functions itself and forwards each to the real one.
namespace korvel::test
{

// clang-format off
enum class LockFunction : int
{
    mutexLock, mutexTimedlock, mutexClocklock,
    rwlockRdlock, rwlockWrlock, rwlockTimedrdlock, rwlockTimedwrlock, rwlockClockrdlock, rwlockClockwrlock,
    spinLock,
    condWait, condTimedwait, condClockwait,
    semWait, semTimedwait, semClockwait,
    mutexTrylock, rwlockTryrdlock, rwlockTrywrlock, spinTrylock, semTrywait,
    count
};
// clang-format on

inline constexpr int lockFunctionCount = (int) LockFunction::count;

const char* lockFunctionName (LockFunction function) noexcept;
// A try-lock never waits; one that gets the lock is allowed on the audio thread.
constexpr bool isTryLock (LockFunction function) noexcept { return function >= LockFunction::mutexTrylock; }

struct LockCounts
{
    std::array<int, lockFunctionCount> calls {};
    std::array<int, lockFunctionCount> failed {}; // try-locks that did not get the lock
};

void beginCountingLocks() noexcept;
LockCounts endCountingLocks() noexcept;

} // namespace korvel::test
