#include "eq/design/TaylorExponential.h"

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

TEST (TaylorExponential, HoldsAnInputThroughTheAugmentedMatrix)
{
    // The zero-order hold's matrix [[G, b], [0, 0]] (last row zero, which the exponential exploits):
    // exp is [[e^G, G^-1 (e^G - I) b], [0, 1]]. G is made of rotation blocks and, for an odd order,
    // a decay, so both parts have closed forms; squarings included.
    for (int size = 2; size <= TaylorExponential::maxSize; ++size)
    {
        const int order = size - 1;
        for (const int squarings : { 0, 4 })
        {
            SCOPED_TRACE (testing::Message() << "size " << size << ", squarings " << squarings);
            const double full = 1.1;
            const auto g = rotationsAndDecay (order, full / 16.0);
            std::vector<double> b ((size_t) order);
            for (int i = 0; i < order; ++i)
                b[(size_t) i] = 0.5 - 0.15 * i;

            std::vector<double> scaled ((size_t) (size * size), 0.0);
            const double shrink = std::ldexp (1.0, -squarings);
            for (int j = 0; j < order; ++j)
                for (int i = 0; i < order; ++i)
                    scaled[(size_t) (j * size + i)] = g[(size_t) (j * order + i)] * shrink;
            for (int i = 0; i < order; ++i)
                scaled[(size_t) (order * size + i)] = b[(size_t) i] * shrink;
            std::vector<double> out ((size_t) (size * size), -99.0);
            ASSERT_TRUE (TaylorExponential::compute (size, scaled.data(), 12, squarings, out.data()));

            std::vector<double> expected ((size_t) (size * size), 0.0);
            auto e = [&] (int i, int j) -> double& { return expected[(size_t) (j * size + i)]; };
            for (int k = 0; k + 1 < order; k += 2)
            {
                const double w = g[(size_t) (k * order + k + 1)];
                const double c = std::cos (w), sn = std::sin (w);
                e (k, k) = c;
                e (k, k + 1) = -sn;
                e (k + 1, k) = sn;
                e (k + 1, k + 1) = c;
                // W^-1 (R - I) b with W = [[0, -w], [w, 0]], W^-1 = [[0, 1/w], [-1/w, 0]].
                const double r0 = (c - 1.0) * b[(size_t) k] - sn * b[(size_t) k + 1];
                const double r1 = sn * b[(size_t) k] + (c - 1.0) * b[(size_t) k + 1];
                e (k, order) = r1 / w;
                e (k + 1, order) = -r0 / w;
            }
            if (order % 2 == 1)
            {
                const double a = g[(size_t) ((order - 1) * order + order - 1)];
                e (order - 1, order - 1) = std::exp (a);
                e (order - 1, order) = std::expm1 (a) / a * b[(size_t) order - 1];
            }
            e (order, order) = 1.0;
            for (size_t i = 0; i < out.size(); ++i)
                EXPECT_NEAR (out[i], expected[i], 1e-14) << i;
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
