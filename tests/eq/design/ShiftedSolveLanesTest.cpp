#include "eq/design/ShiftedSolveLanes.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace korvel
{
namespace
{

using Complex = std::complex<double>;
using CMat = Eigen::Matrix<Complex, Eigen::Dynamic, Eigen::Dynamic>;
using CVec = Eigen::Matrix<Complex, Eigen::Dynamic, 1>;

constexpr int lanes = ShiftedSolveLanes::lanes;

// Upper Hessenberg, column-major, with the subdiagonal scaled by subdiagonalScale (large values
// make the row below the better pivot for small shifts). Entries below the subdiagonal hold
// `below`, which the solve must ignore.
std::vector<double> hessenberg (int n, unsigned seed, double subdiagonalScale, double below)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    std::vector<double> h ((size_t) (n * n));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            h[(size_t) (j * n + i)] = i > j + 1 ? below : (i == j + 1 ? subdiagonalScale : 1.0) * uniform (rng);
    return h;
}

// The same system solved densely (below-subdiagonal entries taken as zero).
CVec referenceSolve (int n, const std::vector<double>& h, Complex shift, const std::vector<double>& rhs)
{
    CMat m (n, n);
    CVec b (n);
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
            m (i, j) = (i == j ? shift : 0.0) - (i > j + 1 ? 0.0 : h[(size_t) (j * n + i)]);
        b[i] = rhs[(size_t) i];
    }
    return m.fullPivLu().solve (b);
}

struct SolveCase
{
    int order;
    double subdiagonalScale;
    Complex shifts[lanes];
};

TEST (ShiftedSolveLanes, EveryLaneSolvesItsOwnShiftedSystem)
{
    // Shifts on the imaginary axis and on the unit circle, and lanes mixing small shifts (the row
    // below wins the pivot choice) with large ones (the diagonal wins) in one call.
    const SolveCase cases[] = {
        { 1, 1.0, { { 0.0, 0.5 }, { 0.0, 2.0 }, { 0.3, -1.0 }, { -2.0, 0.0 } } },
        { 5, 1.0, { { 0.0, 0.1 }, { 0.0, 1.0 }, { 0.0, 10.0 }, { 0.0, 1000.0 } } },
        { 6, 1.0, { { 1.0, 0.0 }, { 0.8090169943749475, 0.5877852522924731 }, { 0.0, 1.0 }, { -1.0, 1e-9 } } },
        { 8, 20.0, { { 0.0, 0.01 }, { 0.0, 300.0 }, { 0.0, 0.02 }, { 0.0, 500.0 } } },
        { 8, 1.0, { { 0.0, 3.0 }, { 0.5, 0.5 }, { 0.0, 1e4 }, { 0.0, 7.0 } } },
    };
    for (const auto& c : cases)
    {
        for (const double below : { 0.0, 1e3 })
        {
            SCOPED_TRACE (testing::Message() << "order " << c.order << ", subdiagonal " << c.subdiagonalScale << ", below " << below);
            const auto h = hessenberg (c.order, 7u + (unsigned) c.order, c.subdiagonalScale, below);
            std::vector<double> rhs ((size_t) c.order);
            for (int i = 0; i < c.order; ++i)
                rhs[(size_t) i] = 1.0 - 0.3 * i;

            ShiftedSolveLanes solver;
            for (int l = 0; l < lanes; ++l)
            {
                solver.shiftRe[l] = c.shifts[l].real();
                solver.shiftIm[l] = c.shifts[l].imag();
            }
            ASSERT_TRUE (solver.solve (c.order, h.data(), rhs.data()));

            for (int l = 0; l < lanes; ++l)
            {
                const CVec expected = referenceSolve (c.order, h, c.shifts[l], rhs);
                for (int i = 0; i < c.order; ++i)
                {
                    const Complex got (solver.xRe[i * lanes + l], solver.xIm[i * lanes + l]);
                    EXPECT_LE (std::abs (got - expected[i]), 1e-11 * (1.0 + expected.norm())) << "lane " << l << ", state " << i;
                }
            }
        }
    }
}

TEST (ShiftedSolveLanes, PivotIsChosenPerLane)
{
    // Lane 0's shift cancels the first diagonal entry, so only the row below can pivot there; the
    // zero at (2, 1) makes the diagonal the only usable pivot of the second column. A pivot choice
    // that ignored either lane's sizes would meet a zero pivot.
    // clang-format off
    const std::vector<double> h { 0.5, 1.0, 0.0,      // column 0
                                  0.7, -0.2, 0.0,     // column 1
                                  0.3, 0.4, -0.6 };   // column 2
    const std::vector<double> rhs { 1.0, -0.5, 0.25 };
    // clang-format on
    const Complex shifts[lanes] = { { 0.5, 0.0 }, { 0.0, 2.0 }, { 0.5, 1e-3 }, { -3.0, 0.0 } };
    ShiftedSolveLanes solver;
    for (int l = 0; l < lanes; ++l)
    {
        solver.shiftRe[l] = shifts[l].real();
        solver.shiftIm[l] = shifts[l].imag();
    }
    ASSERT_TRUE (solver.solve (3, h.data(), rhs.data()));
    for (int l = 0; l < lanes; ++l)
    {
        const CVec expected = referenceSolve (3, h, shifts[l], rhs);
        for (int i = 0; i < 3; ++i)
            EXPECT_LE (std::abs (Complex (solver.xRe[i * lanes + l], solver.xIm[i * lanes + l]) - expected[i]),
                       1e-12 * expected.norm())
                << "lane " << l << ", state " << i;
    }
}

TEST (ShiftedSolveLanes, ZeroPivotInAnyLaneFails)
{
    // A zero matrix: the shift alone is the diagonal, so a zero shift gives a zero pivot.
    const std::vector<double> h (36, 0.0);
    const std::vector<double> rhs (6, 1.0);
    for (int zeroLane = 0; zeroLane < lanes; ++zeroLane)
    {
        ShiftedSolveLanes solver;
        for (int l = 0; l < lanes; ++l)
            solver.shiftIm[l] = l == zeroLane ? 0.0 : 1.0 + l;
        EXPECT_FALSE (solver.solve (6, h.data(), rhs.data())) << "zero shift in lane " << zeroLane;
    }

    ShiftedSolveLanes solver;
    for (int l = 0; l < lanes; ++l)
        solver.shiftIm[l] = 1.0 + l;
    EXPECT_TRUE (solver.solve (6, h.data(), rhs.data()));
    EXPECT_DOUBLE_EQ (solver.xIm[0 * lanes + 2], -1.0 / 3.0); // 1 / (3j)
}

TEST (ShiftedSolveLanes, ZeroPivotAtAnyStepFails)
{
    // Upper triangular, diagonal 1..6, ones above: no pivot exchanges, the pivots are s - h_ii.
    // A real shift equal to one diagonal entry zeroes exactly that step's pivot in that lane
    // (first, middle or last step), while the other lanes stay regular.
    constexpr int n = 6;
    std::vector<double> h (n * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i)
            h[(size_t) (j * n + i)] = i == j ? 1.0 + i : 1.0;
    const std::vector<double> rhs (n, 1.0);
    for (const int step : { 0, 2, n - 1 })
        for (int zeroLane = 0; zeroLane < lanes; ++zeroLane)
        {
            ShiftedSolveLanes solver;
            for (int l = 0; l < lanes; ++l)
            {
                solver.shiftRe[l] = l == zeroLane ? 1.0 + step : 0.5;
                solver.shiftIm[l] = l == zeroLane ? 0.0 : 0.25 * l;
            }
            EXPECT_FALSE (solver.solve (n, h.data(), rhs.data())) << "step " << step << ", lane " << zeroLane;
            solver.shiftIm[zeroLane] = 0.5;
            EXPECT_TRUE (solver.solve (n, h.data(), rhs.data())) << "step " << step << ", lane " << zeroLane;
        }
}

TEST (ShiftedSolveLanes, TwoSystemsAtOnceGiveWhatEachGivesAlone)
{
    // The designers' orders (interleaved) and one other (solved one after the other), with shifts
    // on the imaginary axis for one system and on the unit circle for the other, as a grid sweep
    // pairs them; then a zero pivot in either system fails the pair.
    for (const int order : { 5, 6, 8, 3 })
    {
        SCOPED_TRACE (testing::Message() << "order " << order);
        const auto h = hessenberg (order, 11u + (unsigned) order, 1.0, 0.0);
        const auto g = hessenberg (order, 23u + (unsigned) order, 5.0, 0.0);
        std::vector<double> rhs ((size_t) order), rhsG ((size_t) order);
        for (int i = 0; i < order; ++i)
        {
            rhs[(size_t) i] = 1.0 - 0.3 * i;
            rhsG[(size_t) i] = 0.2 + 0.1 * i;
        }
        ShiftedSolveLanes first, second, aloneFirst, aloneSecond;
        for (int l = 0; l < lanes; ++l)
        {
            first.shiftIm[l] = aloneFirst.shiftIm[l] = 0.3 * (l + 1);
            second.shiftRe[l] = aloneSecond.shiftRe[l] = std::cos (0.7 * l);
            second.shiftIm[l] = aloneSecond.shiftIm[l] = std::sin (0.7 * l);
        }
        ASSERT_TRUE (ShiftedSolveLanes::solveTwo (order, first, h.data(), rhs.data(), second, g.data(), rhsG.data()));
        ASSERT_TRUE (aloneFirst.solve (order, h.data(), rhs.data()));
        ASSERT_TRUE (aloneSecond.solve (order, g.data(), rhsG.data()));
        for (int i = 0; i < order * lanes; ++i)
        {
            EXPECT_EQ (first.xRe[i], aloneFirst.xRe[i]) << i;
            EXPECT_EQ (first.xIm[i], aloneFirst.xIm[i]) << i;
            EXPECT_EQ (second.xRe[i], aloneSecond.xRe[i]) << i;
            EXPECT_EQ (second.xIm[i], aloneSecond.xIm[i]) << i;
        }

        const std::vector<double> zero ((size_t) (order * order), 0.0);
        ShiftedSolveLanes regular = first, singular; // a zero matrix with a zero shift
        EXPECT_FALSE (ShiftedSolveLanes::solveTwo (order, regular, h.data(), rhs.data(), singular, zero.data(), rhsG.data()));
        EXPECT_FALSE (ShiftedSolveLanes::solveTwo (order, singular, zero.data(), rhs.data(), regular, h.data(), rhsG.data()));
    }
}

TEST (ShiftedSolveLanes, UnsupportedOrderFails)
{
    const std::vector<double> h (100, 1.0), rhs (10, 1.0);
    ShiftedSolveLanes solver;
    EXPECT_FALSE (solver.solve (0, h.data(), rhs.data()));
    EXPECT_FALSE (solver.solve (ShiftedSolveLanes::maxOrder + 1, h.data(), rhs.data()));
}

} // namespace
} // namespace korvel
