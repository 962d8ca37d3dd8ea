#pragma once

// Solves y x = b in place for a small system held as one row-major augmented matrix [y | b]
// (x replaces b; y is destroyed), by elimination with row pivoting. Each row is contiguous, so an
// elimination step or a swap runs along one array and the back substitution works on all
// right-hand sides at once; every entry still sees the operations of the plain column-by-column
// form in the same order, so the results are the same bits. A pivot negligible against the largest
// marks the system singular.

#include "dsp/Vec2.h"

#include <Eigen/Core>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvel
{

namespace nodal
{
// Two consecutive values, or one and a zero.
inline Vec2 loadPair (const double* p, bool both) noexcept
{
    return Vec2 { p[0], both ? p[1] : 0.0 };
}
} // namespace nodal

template <int Size, int Columns>
using NodalSystem = Eigen::Matrix<double, Size, Size + Columns, Eigen::RowMajor>;

template <int Size, int Width>
bool solveNodal (Eigen::Matrix<double, Size, Width, Eigen::RowMajor>& system)
{
    constexpr int Columns = Width - Size;
    constexpr int width = Width;
    using nodal::loadPair;
    static_assert (Columns > 0, "at least one right-hand side");
    double* const a = system.data();
    const auto row = [a] (int i) { return a + i * width; };
    double largestPivot = 0.0, smallestPivot = std::numeric_limits<double>::infinity();
    for (int k = 0; k < Size; ++k)
    {
        int pivot = k;
        for (int i = k + 1; i < Size; ++i)
            if (std::abs (row (i)[k]) > std::abs (row (pivot)[k]))
                pivot = i;
        double* const rk = row (k);
        // Entries left of the pivot column are never read again.
        if (pivot != k)
            std::swap_ranges (rk + k, rk + width, row (pivot) + k);
        const double size = std::abs (rk[k]);
        largestPivot = std::max (largestPivot, size);
        smallestPivot = std::min (smallestPivot, size);
        if (! (size > 0.0))
            return false;
        for (int i = k + 1; i < Size; ++i)
        {
            double* const ri = row (i);
            // A zero below the pivot would give a zero factor, skipped anyway: skip it before dividing.
            if (ri[k] == 0.0)
                continue;
            const double f = ri[k] / rk[k];
            if (f == 0.0)
                continue;
            // The whole row, a fixed length that compiles to straight vector code; the entries up
            // to the pivot column are never read again, whatever they become.
            for (int j = 0; j < width; ++j)
                ri[j] -= f * rk[j];
        }
    }
    if (! (smallestPivot > largestPivot * Size * std::numeric_limits<double>::epsilon()))
        return false;
    for (int k = Size - 1; k >= 0; --k)
    {
        // All right-hand sides at once, two to a vector.
        double* const rk = row (k);
        constexpr int pairs = (Columns + 1) / 2;
        Vec2 s[(size_t) pairs];
        for (int c = 0; c < pairs; ++c)
            s[c] = loadPair (rk + Size + 2 * c, 2 * c + 1 < Columns);
        for (int j = k + 1; j < Size; ++j)
        {
            const double* const rj = row (j);
            const Vec2 factor = { rk[j], rk[j] };
            for (int c = 0; c < pairs; ++c)
                s[c] -= factor * loadPair (rj + Size + 2 * c, 2 * c + 1 < Columns);
        }
        for (int c = 0; c < Columns; ++c)
            rk[Size + c] = s[c / 2][c % 2] / rk[k];
    }
    return true;
}

} // namespace korvel
