// The real-time checks are only as good as the checker: a deliberate allocation, lock or system
// call on the checked thread must be caught inside a scope and never outside one, in every build.
#include "ExpectRealTime.h"
#include "RealTimeThread.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>

using korvel::test::RealTimeReport;
using korvel::test::RealTimeThread;

namespace
{
// Passes the pointer to an empty asm statement that claims to touch memory. The compiler must then
// assume the object is used and cannot drop a new and delete pair whose result nobody reads.
template <class T>
void escape (T* p)
{
    asm volatile(""
                 :
                 : "g"(p)
                 : "memory");
}

// getppid, as code that bypasses the C library makes it.
long inlineGetppid()
{
    // On x86-64 Linux the call number goes in and the result comes back in the same register,
    // hence the "+a" operand. The instruction overwrites rcx and r11, so both are listed as
    // clobbered.
    long result = SYS_getppid;
    asm volatile("syscall"
                 : "+a"(result)
                 :
                 : "rcx", "r11", "memory");
    return result;
}

// One deliberate fault and the text it must leave in the report.
struct Fault
{
    const char* name;
    std::function<void()> act;
    std::string found; // what the report's faults() must name
};
} // namespace

TEST (RealTimeScope, CatchesEachFaultInsideAScopeAndNoneOutside)
{
    RealTimeThread audio;
    ASSERT_EQ (audio.trapError(), "");

    std::mutex mutex;
    std::shared_mutex shared;
    std::condition_variable condition;
    sem_t semaphore;
    ASSERT_EQ (sem_init (&semaphore, 0, 0), 0);
    const int devNull = open ("/dev/null", O_WRONLY);
    ASSERT_GE (devNull, 0);

    // Each act runs twice, once checked and once not, so it must leave its objects as it found
    // them. The lambdas hold references to the locals above.
    const std::vector<Fault> faults {
        { "operator new", [] { auto* p = new int (7); escape (p); delete p; }, "allocations: 1" },
        { "std::mutex", [&] { std::lock_guard lock (mutex); }, "locks: pthread_mutex_lock x1" },
        { "std::shared_mutex", [&] { std::unique_lock lock (shared); }, "locks: pthread_rwlock_wrlock x1" },
        { "std::shared_lock", [&] { std::shared_lock lock (shared); }, "locks: pthread_rwlock_rdlock x1" },
        { "condition wait",
          [&] {
              // Nobody notifies, so the wait normally ends by its timeout. The expected text is
              // just a prefix because the wait function underneath depends on the standard
              // library.
              std::unique_lock lock (mutex);
              condition.wait_for (lock, std::chrono::microseconds (10));
          },
          "pthread_cond_" },
        { "semaphore wait",
          [&] {
              // The semaphore starts at zero, so posting first lets the wait return at once. It
              // must be reported even though it does not block.
              sem_post (&semaphore);
              sem_wait (&semaphore);
          },
          "sem_wait x1" },
        { "syscall (SYS_getpid)", [] { EXPECT_EQ (syscall (SYS_getpid), (long) getpid()); }, "system calls: getpid" },
        { "write to /dev/null", [&] { EXPECT_EQ (write (devNull, "x", 1), 1); }, "system calls: write" },
        { "inline syscall instruction", [] { EXPECT_EQ (inlineGetppid(), (long) getppid()); }, "system calls: system call 110" },
    };
    for (const auto& fault : faults)
    {
        const auto inside = audio.check (fault.act);
        EXPECT_NE (inside.faults().find (fault.found), std::string::npos)
            << fault.name << " was not caught; found: " << inside.faults();
        // Repeats the fault on the same thread without a check, then checks an empty job: anything
        // wrongly recorded outside a scope would show up in that report.
        audio.run (fault.act);
        korvel::test::expectRealTimeSafe (audio.check ([] {}), std::string ("after ") + fault.name + " outside a scope");
    }
    close (devNull);
    sem_destroy (&semaphore);
}

TEST (RealTimeScope, ClockReadsAndTryLocksThatSucceedAreNoFault)
{
    RealTimeThread audio;
    ASSERT_EQ (audio.trapError(), "");
    std::mutex mutex;
    sem_t semaphore;
    // The initial count of 1 lets the one sem_trywait below succeed.
    ASSERT_EQ (sem_init (&semaphore, 0, 1), 0);

    // The monotonic clock is read through the vDSO, without entering the kernel.
    const auto clock = audio.check ([] {
        timespec t {};
        clock_gettime (CLOCK_MONOTONIC, &t);
        escape (&t);
    });
    korvel::test::expectRealTimeSafe (clock, "clock_gettime (CLOCK_MONOTONIC)");

    const auto tries = audio.check ([&] {
        if (mutex.try_lock())
            mutex.unlock();
        EXPECT_EQ (sem_trywait (&semaphore), 0);
    });
    korvel::test::expectRealTimeSafe (tries, "try-locks that get the lock");
    // Try-locks are still counted when they succeed: one for the mutex and one for the semaphore.
    EXPECT_EQ (tries.tryLocks(), 2);
    sem_destroy (&semaphore);
}

TEST (RealTimeScope, ATryLockThatFailsIsNamed)
{
    RealTimeThread audio;
    std::mutex mutex;
    // The test thread holds the mutex while the checked thread tries it. Trying it on the owning
    // thread would be undefined for std::mutex.
    std::lock_guard held (mutex);
    const auto report = audio.check ([&] { EXPECT_FALSE (mutex.try_lock()); });
    EXPECT_EQ (report.failedTryLocks(), "pthread_mutex_trylock x1");
    EXPECT_EQ (report.blockingLocks(), "");
}

// The checked job only reads the other thread's count, relaxed: under the thread sanitizer any
// stronger access would take the runtime's own locks, which wait in the kernel when contended.
TEST (RealTimeScope, WatchesOnlyItsOwnThread)
{
    RealTimeThread audio;
    std::mutex mutex;
    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };
    std::thread other ([&] {
        while (! stop.load())
        {
            std::lock_guard lock (mutex);
            auto* p = new double[100];
            escape (p);
            delete[] p;
            EXPECT_GT (syscall (SYS_getpid), 0);
            rounds.fetch_add (1);
        }
    });
    // Waits for one full round, so the other thread is known to be running before the check
    // begins.
    while (rounds.load() == 0)
        std::this_thread::yield();
    int during = 0;
    const auto report = audio.check ([&] {
        const int before = rounds.load (std::memory_order_relaxed);
        // Stays inside the scope until the other thread has finished ten more rounds. The spin
        // limit ends the loop if that thread stalls, so the test fails on the count instead of
        // hanging.
        for (long spins = 0; during < 10 && spins < 20'000'000'000; ++spins)
            during = rounds.load (std::memory_order_relaxed) - before;
    });
    // The thread is stopped and joined before the results are judged, since it uses the locals
    // here and destroying a joinable std::thread ends the program.
    stop.store (true);
    other.join();
    EXPECT_GE (during, 10) << "the other thread ran meanwhile";
    korvel::test::expectRealTimeSafe (report, "while another thread allocates, locks and calls getpid");
}
