/*
 * Keeps a per-thread tally of lock calls by standing in for the pthread and semaphore functions.
 * Each replacement finds the real function on first use, calls it, then passes its result to note,
 * which adds to the tally only between beginCountingLocks and endCountingLocks. The flag and the
 * tally are thread-local, so both calls must come from the thread being measured, and locks taken
 * by other threads leave its numbers alone. Outside a count the replacements still forward, so the
 * program locks as usual.
 */
#include "LockCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

// Each lock function is defined here, so that the program's own code and the libraries it loads
// call this one. It counts and forwards: in a sanitizer build to the sanitizer's interceptor
// where there is one (which then calls the C library; its weak alias is what this definition
// replaces), otherwise to the C library's function found past this program.
namespace
{
using korvel::test::LockCounts;
using korvel::test::LockFunction;

// The initial-exec model reaches the variable at a fixed offset from the thread pointer. The
// dynamic models may call into the loader, which can allocate or lock on a thread's first access,
// and this flag is read inside every lock call.
[[gnu::tls_model ("initial-exec")]] thread_local bool counting = false;
// Both arrays are indexed by the LockFunction value. A failed try-lock appears in calls and in
// failed, so calls minus failed gives the try-locks that got their lock.
[[gnu::tls_model ("initial-exec")]] thread_local LockCounts counts;

// Runs after the real function has returned, so a call that waits is counted once its wait is
// over. It takes no lock itself, since that would come back here through the replacements.
void note (LockFunction function, int result) noexcept
{
    if (! counting)
        return;
    const auto i = (size_t) function;
    ++counts.calls[i];
    // Any non-zero result counts as a failure: the pthread try-locks return an error number such
    // as EBUSY, sem_trywait returns -1. For the waiting functions the result is ignored, so a
    // timed lock that runs out is just one more call.
    if (korvel::test::isTryLock (function) && result != 0)
        ++counts.failed[i];
}

// Picks the function to forward to. Two threads making the first call at once may both get here;
// they find the same address, so it does not matter whose store comes last.
template <class Function>
Function resolve (Function interceptor, const char* name, const char* version) noexcept
{
    // The interceptor is declared weak, so its address is null when no sanitizer runtime defines
    // it.
    if (interceptor != nullptr)
        return interceptor;
    // The condition functions have an older version beside the current one; ask for the current.
    void* real = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : dlsym (RTLD_NEXT, name);
    // There is nothing to forward to, and returning any result would tell the caller something
    // untrue about its lock, so the process ends here. RTLD_NEXT searches only the objects after
    // this one, which keeps the lookup from finding the replacement itself and recursing.
    if (real == nullptr)
        std::abort();
    return reinterpret_cast<Function> (real);
}
} // namespace

// The real function is looked up once, by the first call (the lookup neither locks nor
// allocates through these functions).
#define KORVEL_FORWARD_LOCK(name, function, version, exceptionSpec, params, args) \
    extern "C" int __interceptor_##name params __attribute__ ((weak));            \
    extern "C" int name params exceptionSpec                                      \
    {                                                                             \
        using Real = int (*) params;                                              \
        static std::atomic<Real> real { nullptr };                                \
        Real forward = real.load (std::memory_order_acquire);                     \
        if (forward == nullptr)                                                   \
        {                                                                         \
            forward = resolve<Real> (__interceptor_##name, #name, version);       \
            real.store (forward, std::memory_order_release);                      \
        }                                                                         \
        const int result = forward args;                                          \
        note (LockFunction::function, result);                                    \
        return result;                                                            \
    }

// clang-format off
KORVEL_FORWARD_LOCK (pthread_mutex_lock, mutexLock, nullptr, noexcept, (pthread_mutex_t* m), (m))
KORVEL_FORWARD_LOCK (pthread_mutex_trylock, mutexTrylock, nullptr, noexcept, (pthread_mutex_t* m), (m))
KORVEL_FORWARD_LOCK (pthread_mutex_timedlock, mutexTimedlock, nullptr, noexcept, (pthread_mutex_t* m, const timespec* t), (m, t))
KORVEL_FORWARD_LOCK (pthread_mutex_clocklock, mutexClocklock, nullptr, noexcept, (pthread_mutex_t* m, clockid_t c, const timespec* t), (m, c, t))
KORVEL_FORWARD_LOCK (pthread_rwlock_rdlock, rwlockRdlock, nullptr, noexcept, (pthread_rwlock_t* l), (l))
KORVEL_FORWARD_LOCK (pthread_rwlock_wrlock, rwlockWrlock, nullptr, noexcept, (pthread_rwlock_t* l), (l))
KORVEL_FORWARD_LOCK (pthread_rwlock_tryrdlock, rwlockTryrdlock, nullptr, noexcept, (pthread_rwlock_t* l), (l))
KORVEL_FORWARD_LOCK (pthread_rwlock_trywrlock, rwlockTrywrlock, nullptr, noexcept, (pthread_rwlock_t* l), (l))
KORVEL_FORWARD_LOCK (pthread_rwlock_timedrdlock, rwlockTimedrdlock, nullptr, noexcept, (pthread_rwlock_t* l, const timespec* t), (l, t))
KORVEL_FORWARD_LOCK (pthread_rwlock_timedwrlock, rwlockTimedwrlock, nullptr, noexcept, (pthread_rwlock_t* l, const timespec* t), (l, t))
KORVEL_FORWARD_LOCK (pthread_rwlock_clockrdlock, rwlockClockrdlock, nullptr, noexcept, (pthread_rwlock_t* l, clockid_t c, const timespec* t), (l, c, t))
KORVEL_FORWARD_LOCK (pthread_rwlock_clockwrlock, rwlockClockwrlock, nullptr, noexcept, (pthread_rwlock_t* l, clockid_t c, const timespec* t), (l, c, t))
KORVEL_FORWARD_LOCK (pthread_spin_lock, spinLock, nullptr, noexcept, (pthread_spinlock_t* l), (l))
KORVEL_FORWARD_LOCK (pthread_spin_trylock, spinTrylock, nullptr, noexcept, (pthread_spinlock_t* l), (l))
KORVEL_FORWARD_LOCK (pthread_cond_wait, condWait, "GLIBC_2.3.2", , (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
KORVEL_FORWARD_LOCK (pthread_cond_timedwait, condTimedwait, "GLIBC_2.3.2", , (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t), (c, m, t))
KORVEL_FORWARD_LOCK (pthread_cond_clockwait, condClockwait, nullptr, , (pthread_cond_t* c, pthread_mutex_t* m, clockid_t k, const timespec* t), (c, m, k, t))
KORVEL_FORWARD_LOCK (sem_wait, semWait, nullptr, , (sem_t* s), (s))
KORVEL_FORWARD_LOCK (sem_timedwait, semTimedwait, nullptr, , (sem_t* s, const timespec* t), (s, t))
KORVEL_FORWARD_LOCK (sem_clockwait, semClockwait, nullptr, , (sem_t* s, clockid_t c, const timespec* t), (s, c, t))
KORVEL_FORWARD_LOCK (sem_trywait, semTrywait, nullptr, noexcept, (sem_t* s), (s))
// clang-format on

namespace korvel::test
{
// The table must follow the order of the LockFunction enumerators: condWait is 10, so
// "pthread_cond_wait" has to stand at index 10. The assertion below compares only the lengths, so
// two swapped names would still build and mislabel the reports.
const char* lockFunctionName (LockFunction function) noexcept
{
    // clang-format off
    static constexpr const char* names[] {
        "pthread_mutex_lock", "pthread_mutex_timedlock", "pthread_mutex_clocklock",
        "pthread_rwlock_rdlock", "pthread_rwlock_wrlock", "pthread_rwlock_timedrdlock", "pthread_rwlock_timedwrlock",
        "pthread_rwlock_clockrdlock", "pthread_rwlock_clockwrlock",
        "pthread_spin_lock",
        "pthread_cond_wait", "pthread_cond_timedwait", "pthread_cond_clockwait",
        "sem_wait", "sem_timedwait", "sem_clockwait",
        "pthread_mutex_trylock", "pthread_rwlock_tryrdlock", "pthread_rwlock_trywrlock", "pthread_spin_trylock", "sem_trywait"
    };
    // clang-format on
    static_assert (std::size (names) == (size_t) lockFunctionCount);
    // The argument must be a real function; the enumerator count equals the table's length and
    // would read past its end.
    return names[(size_t) function];
}

// Starts from zero each time, so counts do not nest: a second begin on the same thread discards
// what the first had gathered.
void beginCountingLocks() noexcept
{
    counts = {};
    // Set last, so that counting starts with the tally already cleared.
    counting = true;
}

// Returns a copy and leaves the tally in place until the next begin, so a second call without a
// new begin gives the same numbers again.
LockCounts endCountingLocks() noexcept
{
    counting = false;
    return counts;
}
} // namespace korvel::test
