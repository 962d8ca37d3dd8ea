#pragma once

#include <atomic>

namespace korvel::test
{
// Counts heap allocations made while a guard is alive on any thread.
struct AllocationGuard
{
    AllocationGuard();
    ~AllocationGuard();
    static int count();
};
} // namespace korvel::test
