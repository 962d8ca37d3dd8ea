#include "eq/design/NetworkKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

// The sample loop's layout of a design must give what the design itself gives, bit for bit:
// outputs, states (with their flush of tiny values), interpolation and a NaN passing through.

namespace korvel
{
namespace
{

template <int N>
StateSpaceDesign<N> randomDesign (std::mt19937& random, double scale)
{
    std::uniform_real_distribution<double> value (-scale, scale);
    StateSpaceDesign<N> d;
    for (auto& c : d.coeffs)
        c = value (random);
    return d;
}

template <int N>
void expectSameAsDesign (unsigned seed)
{
    std::mt19937 random (seed);
    StateSpaceDesign<N> design = randomDesign<N> (random, 0.4);
    const StateSpaceDesign<N> step = randomDesign<N> (random, 1e-4);
    std::uniform_real_distribution<double> input (-1.0, 1.0);

    NetworkKernel<N> kernel, increments;
    kernel.load (design);
    increments.load (step);
    IntArray<double, N> x {};
    auto states = NetworkKernel<N>::toStates (x);

    for (int n = 0; n < 400; ++n)
    {
        // Silence after a while lets the states decay through the flush threshold.
        const double u = n < 200 ? input (random) : 0.0;
        const bool interpolate = n < 100;
        if (interpolate)
        {
            design.add (step);
            kernel.add (increments);
        }
        const double expected = design.run (u, x);
        const double got = kernel.run (u, states);
        ASSERT_EQ (got, expected) << "N " << N << " sample " << n;
        IntArray<double, N> kernelStates {};
        NetworkKernel<N>::fromStates (states, kernelStates);
        ASSERT_EQ (kernelStates, x) << "N " << N << " sample " << n;
    }

    StateSpaceDesign<N> stored;
    kernel.store (stored);
    EXPECT_EQ (stored.coeffs, design.coeffs);
}

TEST (NetworkKernel, MatchesTheDesignBitForBit)
{
    for (unsigned seed : { 1u, 2u, 3u })
    {
        expectSameAsDesign<5> (seed);
        expectSameAsDesign<6> (seed);
        expectSameAsDesign<8> (seed);
    }
}

TEST (NetworkKernel, TinyStatesFlushToPositiveZeroAndNaNPasses)
{
    StateSpaceDesign<5> design;
    design.setDirect (0.0);
    design.A()[0] = 1.0;           // x0 keeps its value, just above the threshold
    design.A()[1 * 5 + 1] = 1e-31; // x1 falls below it
    design.A()[2 * 5 + 2] = -1.0;  // x2 flips sign
    design.A()[3 * 5 + 3] = 1.0;   // x3 stays below it, negative
    NetworkKernel<5> kernel;
    kernel.load (design);

    IntArray<double, 5> x { 2e-30, 1.0, 0.5, -1e-31, 0.0 };
    auto states = NetworkKernel<5>::toStates (x);
    kernel.run (0.0, states);
    IntArray<double, 5> next {};
    NetworkKernel<5>::fromStates (states, next);
    EXPECT_EQ (next[0], 2e-30);
    EXPECT_EQ (next[1], 0.0);
    EXPECT_EQ (next[2], -0.5);
    EXPECT_EQ (next[3], 0.0);
    EXPECT_FALSE (std::signbit (next[3]));

    // A NaN state is not mistaken for a tiny one: it spreads, and the stage resets on it.
    x[2] = std::numeric_limits<double>::quiet_NaN();
    states = NetworkKernel<5>::toStates (x);
    kernel.run (0.0, states);
    NetworkKernel<5>::fromStates (states, next);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (std::isnan (next[i])) << i;
}

} // namespace
} // namespace korvel
