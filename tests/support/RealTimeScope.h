#pragma once

#include "AllocationCounter.h"
#include "LockCounter.h"
#include "SystemCallTrap.h"

#include <string>
#include <vector>

// What real-time code must not do on its thread: allocate, lock (a try-lock that gets the lock
// is allowed) or call into the system. A scope watches the calling thread; system calls are seen
// only on a thread with the system-call trap (RealTimeThread installs it).
namespace korvel::test
{

struct RealTimeReport
{
    int allocations = 0;
    LockCounts locks;
    bool systemCallsWatched = false;
    int systemCallCount = 0;
    std::vector<long> systemCalls; // the first ones, in order

    // What was found, for the failure messages; empty when none.
    std::string blockingLocks() const;   // "pthread_mutex_lock x2"
    std::string failedTryLocks() const;  // "pthread_mutex_trylock x1"
    std::string systemCallNames() const; // "futex, write"
    int tryLocks() const;                // every try-lock, got or not
    // Everything above in one line, "" when nothing was found.
    std::string faults() const;
};

class RealTimeScope
{
public:
    RealTimeScope() noexcept;
    RealTimeReport finish();

private:
    bool finished = false;
};

} // namespace korvel::test
