#pragma once

// An object's state as byte regions for an exact settledness check: each class that owns state
// lists its bytes (and the heap buffers it owns) to a callable `region (const void*, size_t)`.

#include <cstddef>
#include <cstring>
#include <vector>

namespace korvel::stateregions
{

// The bytes from `first` up to (not including) `last`; nothing when they are out of order.
template <class Region>
void between (Region& region, const void* first, const void* last)
{
    const auto* a = static_cast<const unsigned char*> (first);
    const auto* b = static_cast<const unsigned char*> (last);
    if (b > a)
        region (a, (std::size_t) (b - a));
}

// The bytes of `object` before `member`, then those after it: `member` is left out (scratch a
// block fully rewrites before reading, or a state its owner lists by other means).
template <class Region, class Object, class Member>
void allBut (Region& region, const Object& object, const Member& member)
{
    between (region, &object, &member);
    between (region, &member + 1, &object + 1);
}

template <class Region, class T, class Allocator>
void buffer (Region& region, const std::vector<T, Allocator>& v)
{
    region (v.data(), v.size() * sizeof (T));
}

// Whether every element equals the first, bit for bit.
template <class T, class Allocator>
bool uniform (const std::vector<T, Allocator>& v) noexcept
{
    return v.size() < 2 || std::memcmp (v.data(), v.data() + 1, (v.size() - 1) * sizeof (T)) == 0;
}

// A ring's position, listed only while its slots differ: a ring of equal slots reads the same from
// any position and keeps doing so while equal values are written, so there its rotation cannot be
// heard, now or later.
template <class Region, class Index, class... Rings>
void ringPosition (Region& region, const Index& position, const Rings&... rings)
{
    static constexpr Index anyPosition {};
    region ((uniform (rings) && ...) ? &anyPosition : &position, sizeof (Index));
}

} // namespace korvel::stateregions
