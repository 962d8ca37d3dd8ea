#pragma once

#include <cstdio>
#include <cstdlib>

namespace korvel::fuzz
{

// A failed property is a finding: libFuzzer keeps the input that caused it.
inline void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

} // namespace korvel::fuzz
