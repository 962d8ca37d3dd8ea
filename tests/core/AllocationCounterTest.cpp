// The real-time checks are only as good as the counter: it must see every kind of heap
// allocation in every build, the sanitizer builds included.
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Keeps the compiler from proving the allocation unused and removing it.
template <class T>
void escape (T* p)
{
    // The empty assembly takes the pointer as its input and declares memory as changed, so the
    // compiler must assume the block is used here.
    asm volatile(""
                 :
                 : "g"(p)
                 : "memory");
}
} // namespace

TEST (AllocationCounter, SeesNewMallocAndContainerGrowth)
{
    using korvel::test::AllocationScope;
    {
        AllocationScope scope;
        auto* p = new int (7);
        escape (p);
        delete p;
        // Exactly 1 although a delete follows: freeing does not add to the count.
        EXPECT_EQ (scope.finish(), 1) << "operator new";
    }
    {
        AllocationScope scope;
        void* p = std::malloc (16);
        escape (p);
        std::free (p);
        EXPECT_EQ (scope.finish(), 1) << "malloc";
    }
    {
        AllocationScope scope;
        void* p = std::calloc (4, 8);
        escape (p);
        p = std::realloc (p, 4096);
        escape (p);
        std::free (p);
        // Growing from 32 to 4096 bytes must count as well as the first calloc, hence at least 2.
        EXPECT_GE (scope.finish(), 2) << "calloc and realloc";
    }
    {
        AllocationScope scope;
        std::vector<float> v;
        v.resize (1000);
        escape (v.data());
        EXPECT_GE (scope.finish(), 1) << "vector growth";
    }
    {
        AllocationScope scope;
        int stackOnly[16] {};
        escape (stackOnly);
        EXPECT_EQ (scope.finish(), 0) << "no heap use";
    }
}

TEST (AllocationCounter, CountsOnlyTheCallingThread)
{
    std::atomic<int> step { 0 };
    std::thread other ([&] {
        // Holds the allocations back until the main thread has opened its scope, so that they fall
        // inside the counted time.
        while (step.load() != 1)
            std::this_thread::yield();
        for (int i = 0; i < 10; ++i)
        {
            // Each round allocates twice, the vector object and its buffer of 100 doubles, which
            // makes 20 allocations the scope must not see.
            auto p = std::make_unique<std::vector<double>> (100);
            escape (p.get());
        }
        step.store (2);
    });

    // Opened after the thread is created, because std::thread may allocate on the thread that
    // starts it.
    korvel::test::AllocationScope scope;
    step.store (1);
    while (step.load() != 2)
        std::this_thread::yield();
    EXPECT_EQ (scope.finish(), 0);
    other.join();
}
