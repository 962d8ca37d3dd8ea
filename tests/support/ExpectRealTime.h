#pragma once

#include "RealTimeScope.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::test
{

// That the checked code neither allocated, nor locked (a try-lock that got the lock is allowed),
// nor called into the system; each failure names what was found.
inline void expectRealTimeSafe (const RealTimeReport& report, const std::string& what)
{
    EXPECT_EQ (report.allocations, 0) << what << ": heap allocations";
    EXPECT_EQ (report.blockingLocks(), "") << what << ": lock functions";
    EXPECT_EQ (report.failedTryLocks(), "") << what << ": try-locks that failed";
    EXPECT_TRUE (report.systemCallsWatched) << what << ": system calls were not watched on this thread";
    EXPECT_EQ (report.systemCallNames(), "") << what << ": system calls";
}

} // namespace korvel::test
