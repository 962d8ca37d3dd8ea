#include "AllocationCounter.h"

#include <cstddef>

// The C allocator is interposed rather than operator new alone: Eigen allocates with malloc, and
// the library's operator new ends in malloc as well, so every heap allocation passes through here.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}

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
    return *out != nullptr ? 0 : 12;  // ENOMEM
}
}

namespace korvel::test
{
void beginCountingAllocations()
{
    allocations = 0;
    counting = true;
}

int endCountingAllocations()
{
    counting = false;
    return allocations;
}
} // namespace korvel::test
