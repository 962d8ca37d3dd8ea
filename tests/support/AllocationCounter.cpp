#include "AllocationCounter.h"
#include "SanitizerAllocator.h"

#include <cstddef>

// A sanitizer brings its own allocator, and replacing malloc underneath it breaks the program
// before its first test. Sanitizer builds count through the sanitizer's allocation hook, which
// sees malloc and operator new alike; other builds interpose the C allocator (Eigen allocates
// with malloc, and the library's operator new ends in malloc as well).
#if KORVEL_SANITIZER_ALLOCATOR
    #include <sanitizer/allocator_interface.h>
#endif

namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;

inline void note() noexcept
{
    if (counting)
        ++allocations;
}
} // namespace

#if KORVEL_SANITIZER_ALLOCATOR

namespace
{
void onAllocation (const volatile void*, std::size_t) { note(); }
void onFree (const volatile void*) {}

void installHooks() noexcept
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree) != 0;
    (void) installed;
}
} // namespace

#else

extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
void installHooks() noexcept {}
} // namespace

extern "C"
{
    void* malloc (std::size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        note();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        note();
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12; // ENOMEM
    }
}

#endif

namespace korvel::test
{
void beginCountingAllocations()
{
    installHooks();
    allocations = 0;
    counting = true;
}

int endCountingAllocations()
{
    counting = false;
    return allocations;
}
} // namespace korvel::test
