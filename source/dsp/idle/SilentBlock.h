#pragma once

#include <cstdint>
#include <cstring>

namespace korvel
{

// Whether every sample is +0.0 bit for bit (a -0.0 can lead elsewhere than +0.0 through a
// recursion, so it does not count as silence here).
inline bool isSilentBlock (const float* x, int n) noexcept
{
    constexpr int lanes = 16;
    uint32_t any = 0;
    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        uint32_t bits[lanes];
        std::memcpy (bits, x + i, sizeof bits);
        for (const uint32_t b : bits)
            any |= b;
        if (any != 0)
            return false;
    }
    for (; i < n; ++i)
    {
        uint32_t b;
        std::memcpy (&b, x + i, sizeof b);
        any |= b;
    }
    return any == 0;
}

} // namespace korvel
