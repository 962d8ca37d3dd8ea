#include "eq/TaylorExponential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvel
{
namespace
{

// Block-diagonal generator of every supported size: 2x2 rotation blocks [[0, -w], [w, 0]] (exp is
// a rotation by w) and, for an odd size, a last 1x1 block a (exp is e^a); column-major.
std::vector<double> rotationsAndDecay (int size, double scale)
{
    std::vector<double> m ((size_t) (size * size), 0.0);
    auto at = [&] (int i, int j) -> double& { return m[(size_t) (j * size + i)]; };
    for (int b = 0; b + 1 < size; b += 2)
    {
        const double w = scale * (0.3 + 0.4 * b);
        at (b, b + 1) = -w;
        at (b + 1, b) = w;
    }
    if (size % 2 == 1)
        at (size - 1, size - 1) = -scale;
    return m;
}

TEST (TaylorExponential, MatchesTheClosedFormForEverySize)
{
    // M of norm below 1/4 (as the designer scales it), so that 12 terms are exact to rounding,
    // handed over as M / 2^s and squared back: exp(M) = exp(M / 2^s)^(2^s).
    for (int size = 1; size <= TaylorExponential::maxSize; ++size)
    {
        for (const int squarings : { 0, 3 })
        {
            SCOPED_TRACE (testing::Message() << "size " << size << ", squarings " << squarings);
            const double full = 1.4;
            const auto scaled = rotationsAndDecay (size, full / std::ldexp (1.0, squarings) / 16.0);
            std::vector<double> out ((size_t) (size * size), -99.0);
            ASSERT_TRUE (TaylorExponential::compute (size, scaled.data(), 12, squarings, out.data()));

            const auto generator = rotationsAndDecay (size, full / 16.0);
            auto g = [&] (int i, int j) { return generator[(size_t) (j * size + i)]; };
            auto o = [&] (int i, int j) { return out[(size_t) (j * size + i)]; };
            std::vector<double> expected ((size_t) (size * size), 0.0);
            auto e = [&] (int i, int j) -> double& { return expected[(size_t) (j * size + i)]; };
            for (int b = 0; b + 1 < size; b += 2)
            {
                const double w = g (b + 1, b);
                e (b, b) = std::cos (w);
                e (b, b + 1) = -std::sin (w);
                e (b + 1, b) = std::sin (w);
                e (b + 1, b + 1) = std::cos (w);
            }
            if (size % 2 == 1)
                e (size - 1, size - 1) = std::exp (g (size - 1, size - 1));
            for (int i = 0; i < size; ++i)
                for (int j = 0; j < size; ++j)
                    EXPECT_NEAR (o (i, j), e (i, j), 1e-14) << "(" << i << ", " << j << ")";
        }
    }
}

TEST (TaylorExponential, ZeroMatrixGivesTheIdentityAndBadSizesFail)
{
    const std::vector<double> zero (81, 0.0);
    std::vector<double> out (81, -1.0);
    ASSERT_TRUE (TaylorExponential::compute (9, zero.data(), 12, 5, out.data()));
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            EXPECT_EQ (out[(size_t) (j * 9 + i)], i == j ? 1.0 : 0.0);

    std::vector<double> untouched (100, -1.0);
    EXPECT_FALSE (TaylorExponential::compute (0, zero.data(), 12, 0, untouched.data()));
    EXPECT_FALSE (TaylorExponential::compute (TaylorExponential::maxSize + 1, zero.data(), 12, 0, untouched.data()));
    for (double v : untouched)
        EXPECT_EQ (v, -1.0);
}

} // namespace
} // namespace korvel
