/*
 * Watches one thread for allocations, locks and system calls, and turns what was found into text
 * for test failures. Constructing a RealTimeScope starts the three counts, and finish stops them
 * and packs the results into a RealTimeReport, which formats them on request. The counts are kept
 * per thread, so construction, the watched code and finish must share one thread.
 */
#include "RealTimeScope.h"

#include <algorithm>

namespace korvel::test
{
namespace
{
// Writes the non-zero entries of one kind of lock as "name xN", joined by commas. With two
// pthread_mutex_lock calls and one sem_wait the result is "pthread_mutex_lock x2, sem_wait x1".
std::string listLocks (const LockCounts& counts, bool tryLocks, bool failedOnly)
{
    std::string text;
    for (int i = 0; i < lockFunctionCount; ++i)
    {
        const auto function = (LockFunction) i;
        const int n = failedOnly ? counts.failed[(size_t) i] : counts.calls[(size_t) i];
        if (n == 0 || isTryLock (function) != tryLocks)
            continue;
        text += (text.empty() ? "" : ", ") + std::string (lockFunctionName (function)) + " x" + std::to_string (n);
    }
    return text;
}
} // namespace

std::string RealTimeReport::blockingLocks() const { return listLocks (locks, false, false); }

std::string RealTimeReport::failedTryLocks() const { return listLocks (locks, true, true); }

int RealTimeReport::tryLocks() const
{
    int n = 0;
    for (int i = 0; i < lockFunctionCount; ++i)
        if (isTryLock ((LockFunction) i))
            n += locks.calls[(size_t) i];
    return n;
}

std::string RealTimeReport::systemCallNames() const
{
    std::string text;
    for (long number : systemCalls)
        text += (text.empty() ? "" : ", ") + systemCallName (number);
    // The record holds only the first 32 numbers while its count goes on: 40 calls give 32 names
    // and " and 8 more".
    if (systemCallCount > (int) systemCalls.size())
        text += " and " + std::to_string (systemCallCount - (int) systemCalls.size()) + " more";
    return text;
}

// Successful try-locks and a missing system-call trap are not mentioned, so an empty result does
// not show that system calls were watched.
std::string RealTimeReport::faults() const
{
    std::string text;
    const auto add = [&text] (const std::string& what, const std::string& found) {
        if (! found.empty())
            text += (text.empty() ? "" : "; ") + what + found;
    };
    add ("allocations: ", allocations > 0 ? std::to_string (allocations) : "");
    add ("locks: ", blockingLocks());
    add ("failed try-locks: ", failedTryLocks());
    add ("system calls: ", systemCallNames());
    return text;
}

// The system-call window is the innermost, so that starting and ending the other counts stays
// outside it.
RealTimeScope::RealTimeScope() noexcept
{
    beginCountingAllocations();
    beginCountingLocks();
    beginRecordingSystemCalls();
}

RealTimeReport RealTimeScope::finish()
{
    RealTimeReport report;
    // Only the first finish yields results; a later one returns a default report, with zero counts
    // and systemCallsWatched false.
    if (finished)
        return report;
    finished = true;
    // All three counts end before the report is filled, because the assign below may allocate and
    // would otherwise be charged to the watched code.
    const auto calls = endRecordingSystemCalls();
    const auto locks = endCountingLocks();
    const int allocations = endCountingAllocations();
    report.allocations = allocations;
    report.locks = locks;
    report.systemCallsWatched = systemCallTrapInstalled();
    report.systemCallCount = calls.count;
    // The count can exceed the array's size, so the copy stops at whichever is smaller.
    report.systemCalls.assign (calls.numbers.begin(), calls.numbers.begin() + std::min<int> (calls.count, (int) calls.numbers.size()));
    return report;
}

} // namespace korvel::test
