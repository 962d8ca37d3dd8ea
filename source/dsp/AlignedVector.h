#pragma once

// Heap arrays that start on a cache line, so that vector loads of filter taps and of lines read in
// step with them never straddle two lines.

#include <cstddef>
#include <new>
#include <vector>

namespace korvel
{

// Also the alignment of the fixed buffers that vector loops read (alignas).
inline constexpr std::size_t cacheLineBytes = 64;

template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::size_t alignment = cacheLineBytes;

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator (const CacheLineAllocator<U>&) noexcept
    {
    }

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), std::align_val_t { alignment })); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t { alignment }); }

    template <typename U>
    bool operator== (const CacheLineAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!= (const CacheLineAllocator<U>&) const noexcept
    {
        return false;
    }
};

template <typename T>
using AlignedVector = std::vector<T, CacheLineAllocator<T>>;

} // namespace korvel
