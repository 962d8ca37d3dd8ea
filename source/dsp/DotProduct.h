#pragma once

namespace korvel
{

// sum a[i] b[i] for i < count in interleaved partial sums, so that it vectorises: four (one vector),
// or eight (two vectors) where the caller waits on the result and one chain of additions would set
// the pace. Always inlined, so that it is compiled for the caller's vector clone.
template <int Partials = 4>
[[gnu::always_inline]] inline double dotProduct (const double* a, const double* b, int count) noexcept
{
    static_assert (Partials == 4 || Partials == 8);
    double partial[(unsigned) Partials] = {};
    int i = 0;
    for (; i + Partials <= count; i += Partials)
        for (int l = 0; l < Partials; ++l)
            partial[l] += a[i + l] * b[i + l];
    for (int l = 4; l < Partials; ++l)
        partial[l - 4] += partial[l];
    double sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

} // namespace korvel
