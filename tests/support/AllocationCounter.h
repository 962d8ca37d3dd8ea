#pragma once

// Counts heap allocations made by the calling thread while a scope is alive.
namespace korvel::test
{

void beginCountingAllocations();
int endCountingAllocations();

struct AllocationScope
{
    AllocationScope() { beginCountingAllocations(); }
    int finish() { return endCountingAllocations(); }
};

} // namespace korvel::test
