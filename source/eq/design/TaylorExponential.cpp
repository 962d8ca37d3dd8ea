#include "eq/design/TaylorExponential.h"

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

// out = a * b where the last row of b is zero except, when unitCorner, a one in its last column,
// and the last row of a is the same: the augmented matrix of a zero-order hold, its powers and its
// exponential. The products with that row are left out and the row itself is written as it is; the
// sums keep their order, so no bit of the result changes.
template <int S>
[[gnu::always_inline]] inline void multiplyHold (const double* a, const double* b, double* out, bool unitCorner) noexcept
{
    constexpr int n = S - 1;
    for (int j = 0; j < S; ++j)
    {
        const bool corner = unitCorner && j == n;
        double column[(size_t) S] = {};
        for (int k = 0; k < n; ++k)
        {
            const double bkj = b[j * S + k];
            for (int i = 0; i < n; ++i)
                column[i] += a[k * S + i] * bkj;
        }
        if (corner)
            for (int i = 0; i < n; ++i)
                column[i] += a[n * S + i] * b[j * S + n];
        for (int i = 0; i < n; ++i)
            out[j * S + i] = column[i];
        out[j * S + n] = corner ? 1.0 : 0.0;
    }
}

template <int S>
bool lastRowZero (const double* m) noexcept
{
    for (int j = 0; j < S; ++j)
        if (m[j * S + S - 1] != 0.0)
            return false;
    return true;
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
    // Only for an even order: an odd one leaves a scalar remainder in every shortened column,
    // which costs more than the products it skips.
    const bool hold = S > 1 && (S - 1) % 2 == 0 && lastRowZero<S> (scaled);
    for (int k = 1; k <= terms; ++k)
    {
        // From the second term on, every term has the hold's zero last row.
        if (hold && k > 1)
            multiplyHold<S> (term, scaled, product, false);
        else
            multiply<S> (term, scaled, product);
        // By the reciprocal: a division per entry would keep the divider busy for longer than the
        // product takes.
        const double reciprocal = 1.0 / static_cast<double> (k);
        for (size_t i = 0; i < count; ++i)
        {
            term[i] = product[i] * reciprocal;
            e[i] += term[i];
        }
    }
    for (int k = 0; k < squarings; ++k)
    {
        if (hold)
            multiplyHold<S> (e, e, product, true);
        else
            multiply<S> (e, e, product);
        std::copy (product, product + count, e);
    }
    std::copy (e, e + count, out);
}
} // namespace

KORVEL_VECTOR_CLONES
bool TaylorExponential::compute (int size, const double* scaled, int terms, int squarings, double* out) noexcept
{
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
