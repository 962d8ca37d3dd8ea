#pragma once

// Four doubles as one vector: two SSE registers in the baseline build, one AVX register in the
// x86-64-v3 clone of a KORVEL_VECTOR_CLONES function. For loops whose shape the compiler's own
// vectoriser does not take.

#include <cstring>

namespace korvel
{

typedef double Vec4 __attribute__ ((vector_size (32)));
// The same lanes as 64-bit integers, for comparisons' masks and bit tests.
typedef long long Bits4 __attribute__ ((vector_size (32)));

inline Vec4 load4 (const double* p) noexcept
{
    Vec4 v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store4 (double* p, Vec4 v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

} // namespace korvel
