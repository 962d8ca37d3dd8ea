/*
 * Approximates the exponential of a small square matrix by a Taylor sum followed by repeated
 * squaring. compute() picks the routine for the size, exponential() sums and squares, and
 * multiply() forms the matrix products. The caller passes the matrix already divided by
 * 2^squarings, as nothing here does that scaling.
 */
#include "eq/TaylorExponential.h"

#include "dsp/FastMath.h"

#include <algorithm>
#include <cstddef>

namespace korvel
{

namespace
{
// out = a * b, column-major: plain loops over contiguous columns, which the compiler unrolls and
// vectorises.
template <int S>
[[gnu::always_inline]] inline void multiply (const double* a, const double* b, double* out) noexcept
{
    // Column j of b is read in full before column j of out is written, but a is needed for all
    // columns, so out must not overlap a.
    for (int j = 0; j < S; ++j)
    {
        double column[(size_t) S] = {};
        for (int k = 0; k < S; ++k)
        {
            const double bkj = b[j * S + k];
            for (int i = 0; i < S; ++i)
                column[i] += a[k * S + i] * bkj;
        }
        for (int i = 0; i < S; ++i)
            out[j * S + i] = column[i];
    }
}

// Forced inline so that it is compiled for the target of each clone of the caller.
template <int S>
[[gnu::always_inline]] inline void exponential (const double* scaled, int terms, int squarings, double* out) noexcept
{
    constexpr auto count = (size_t) (S * S);
    double term[count] = {}, e[count] = {}, product[count];
    for (int i = 0; i < S; ++i)
    {
        term[i * S + i] = 1.0;
        e[i * S + i] = 1.0;
    }
    // Each term is the previous one times scaled / k, so no factorial is formed. For size 1,
    // scaled = 0.5 and three terms, the sum is 1 + 0.5 + 0.125 + 0.0208 = 1.6458.
    for (int k = 1; k <= terms; ++k)
    {
        multiply<S> (term, scaled, product);
        const double divisor = static_cast<double> (k);
        for (size_t i = 0; i < count; ++i)
        {
            term[i] = product[i] / divisor;
            e[i] += term[i];
        }
    }
    // Uses e^(2A) = (e^A)^2: one squaring turns that 1.6458 into 2.7088, near e^1 = 2.7183.
    for (int k = 0; k < squarings; ++k)
    {
        multiply<S> (e, e, product);
        std::copy (product, product + count, e);
    }
    std::copy (e, e + count, out);
}
} // namespace

KORVEL_VECTOR_CLONES
bool TaylorExponential::compute (int size, const double* scaled, int terms, int squarings, double* out) noexcept
{
    // Sizes outside 1..9 return false and leave out untouched.
    switch (size)
    {
        case 1: exponential<1> (scaled, terms, squarings, out); return true;
        case 2: exponential<2> (scaled, terms, squarings, out); return true;
        case 3: exponential<3> (scaled, terms, squarings, out); return true;
        case 4: exponential<4> (scaled, terms, squarings, out); return true;
        case 5: exponential<5> (scaled, terms, squarings, out); return true;
        case 6: exponential<6> (scaled, terms, squarings, out); return true;
        case 7: exponential<7> (scaled, terms, squarings, out); return true;
        case 8: exponential<8> (scaled, terms, squarings, out); return true;
        case 9: exponential<9> (scaled, terms, squarings, out); return true;
        default: return false;
    }
}

} // namespace korvel
