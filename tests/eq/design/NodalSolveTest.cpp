#include "eq/design/NodalSolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>

// The row-major augmented elimination must give the bits and the verdict of the plain form on a
// separate matrix and right-hand side: same pivots, same operations on every entry.

namespace korvel
{
namespace
{
constexpr int size = 11;
constexpr int columns = 6;
using Matrix = Eigen::Matrix<double, size, size>;
using Rhs = Eigen::Matrix<double, size, columns>;
using System = NodalSystem<size, columns>;

// Solves through the augmented form; the solution replaces b.
bool solveAugmented (const Matrix& y, Rhs& b)
{
    System system;
    system.leftCols<size>() = y;
    system.rightCols<columns>() = b;
    const bool ok = solveNodal (system);
    b = system.rightCols<columns>();
    return ok;
}

// Plain elimination with row pivoting, column by column on separate column-major arrays.
bool denseSolve (Matrix& y, Rhs& b)
{
    double largestPivot = 0.0, smallestPivot = std::numeric_limits<double>::infinity();
    for (int k = 0; k < size; ++k)
    {
        int pivot = k;
        for (int i = k + 1; i < size; ++i)
            if (std::abs (y (i, k)) > std::abs (y (pivot, k)))
                pivot = i;
        if (pivot != k)
        {
            y.row (k).swap (y.row (pivot));
            b.row (k).swap (b.row (pivot));
        }
        const double s = std::abs (y (k, k));
        largestPivot = std::max (largestPivot, s);
        smallestPivot = std::min (smallestPivot, s);
        if (! (s > 0.0))
            return false;
        for (int i = k + 1; i < size; ++i)
        {
            const double f = y (i, k) / y (k, k);
            if (f == 0.0)
                continue;
            for (int j = k + 1; j < size; ++j)
                y (i, j) -= f * y (k, j);
            for (int c = 0; c < columns; ++c)
                b (i, c) -= f * b (k, c);
        }
    }
    if (! (smallestPivot > largestPivot * size * std::numeric_limits<double>::epsilon()))
        return false;
    for (int k = size - 1; k >= 0; --k)
        for (int c = 0; c < columns; ++c)
        {
            double s = b (k, c);
            for (int j = k + 1; j < size; ++j)
                s -= y (k, j) * b (j, c);
            b (k, c) = s / y (k, k);
        }
    return true;
}

// A random sparse system: each entry non-zero with the given chance, values of both signs over
// four decades plus exact unit entries (as a source's constraint row has). One entry per row, in
// a random column permutation, is always non-zero, so that most systems are regular while their
// diagonals may be empty and the pivots have to move.
void randomSystem (std::mt19937& rng, double density, Matrix& y, Rhs& b)
{
    std::uniform_real_distribution<double> chance (0.0, 1.0), decade (-2.0, 2.0);
    const auto entry = [&] (bool always) {
        if (! always && chance (rng) >= density)
            return 0.0;
        const double sign = chance (rng) < 0.5 ? -1.0 : 1.0;
        return sign * (chance (rng) < 0.2 ? 1.0 : std::pow (10.0, decade (rng)));
    };
    int permutation[size];
    std::iota (permutation, permutation + size, 0);
    std::shuffle (permutation, permutation + size, rng);
    for (int i = 0; i < size; ++i)
    {
        for (int j = 0; j < size; ++j)
            y (i, j) = entry (j == permutation[i]);
        for (int c = 0; c < columns; ++c)
            b (i, c) = entry (false);
    }
}

TEST (NodalSolve, MatchesDenseEliminationBitForBit)
{
    struct Case
    {
        double density;
        int systems;
    };
    // From nodal sparsity (a quarter of the entries) up to full, where nothing can be skipped.
    const Case cases[] { { 0.15, 3000 }, { 0.25, 3000 }, { 0.4, 2000 }, { 1.0, 500 } };
    std::mt19937 rng (7);
    for (const auto& c : cases)
    {
        int solved = 0;
        for (int n = 0; n < c.systems; ++n)
        {
            Matrix y;
            Rhs b;
            randomSystem (rng, c.density, y, b);
            Matrix yDense = y;
            Rhs bDense = b;
            const bool ok = solveAugmented (y, b);
            ASSERT_EQ (ok, denseSolve (yDense, bDense)) << "density " << c.density << ", system " << n;
            if (! ok)
                continue;
            ++solved;
            ASSERT_EQ (0, std::memcmp (b.data(), bDense.data(), sizeof (double) * size * columns))
                << "density " << c.density << ", system " << n;
        }
        // Enough of them regular that the comparison means something at every density.
        EXPECT_GT (solved, c.systems / 10) << "density " << c.density;
    }
}

TEST (NodalSolve, SolvesARegularSystemAndRefusesSingularOnes)
{
    // A regular base: a diagonally dominant tridiagonal system with a unit right-hand side.
    Matrix base = Matrix::Zero();
    for (int i = 0; i < size; ++i)
    {
        base (i, i) = 3.0;
        if (i > 0)
            base (i, i - 1) = -1.0;
        if (i + 1 < size)
            base (i, i + 1) = -1.0;
    }
    Rhs rhs = Rhs::Zero();
    rhs (0, 0) = 1.0;

    struct Case
    {
        const char* name;
        void (*change) (Matrix&, Rhs&);
        bool solvable;
    };
    const Case cases[] {
        { "regular", [] (Matrix&, Rhs&) {}, true },
        { "empty column", [] (Matrix& y, Rhs&) { y.col (4).setZero(); }, false },
        { "dependent rows", [] (Matrix& y, Rhs&) { y.row (10) = 2.0 * y.row (9); }, false },
        { "pivot negligible against the largest", [] (Matrix& y, Rhs&) { y (0, 0) = 1e20; }, false },
        { "not a number on a pivot", [] (Matrix& y, Rhs&) { y (0, 0) = std::numeric_limits<double>::quiet_NaN(); }, false },
        { "infinite pivot", [] (Matrix& y, Rhs&) { y (7, 7) = std::numeric_limits<double>::infinity(); }, false },
    };
    for (const auto& c : cases)
    {
        Matrix y = base;
        Rhs b = rhs;
        c.change (y, b);
        EXPECT_EQ (solveAugmented (y, b), c.solvable) << c.name;
        if (c.solvable)
        {
            // The solution solves the system.
            const Rhs residual = y * b - rhs;
            EXPECT_LT (residual.cwiseAbs().maxCoeff(), 1e-14) << c.name;
        }
    }
}

} // namespace
} // namespace korvel
