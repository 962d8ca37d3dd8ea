#pragma once

namespace korvel
{

// sum a[i] b[i] for i < count in four interleaved partial sums, so that it vectorises. Always
// inlined, so that it is compiled for the caller's vector clone.
[[gnu::always_inline]] inline double dotProduct (const double* a, const double* b, int count) noexcept
{
    double partial[4] = {};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int l = 0; l < 4; ++l)
            partial[l] += a[i + l] * b[i + l];
    double sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

} // namespace korvel
