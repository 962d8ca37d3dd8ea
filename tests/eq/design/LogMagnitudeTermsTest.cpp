/*
 * Compares the two array routines of LogMagnitudeTerms with plain reference calculations: logs
 * with std::log, and accumulate with sums written out as loops. The inputs include the special
 * values and awkward array shapes that a vectorised form has to handle apart from its main path.
 */
#include "eq/design/LogMagnitudeTerms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvel
{
namespace
{

TEST (LogMagnitudeTerms, LogsFollowTheLibraryToWellBelowOnePartInABillion)
{
    // Squared magnitudes as the refinement meets them (around 1), far from 1, at the ends of the
    // normal range, and values the fast form does not take.
    const double denormal = std::numeric_limits<double>::denorm_min() * 12345.0;
    // Ordinary values stand before and after the special ones, so a special value must not spoil
    // the results of its neighbours.
    const std::vector<double> x { 1.0, 1.0 + 1e-15, 1.0 - 1e-12, 0.999, 1.001, 0.5, 2.0, 0.7071, 1.4142,
                                  1e-300, 1e300, 3.7e-12, 8.1e9, std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(), 0.0, denormal,
                                  std::numeric_limits<double>::infinity(), 1.7, 0.3 };
    std::vector<double> out (x.size());
    LogMagnitudeTerms::logs (x.data(), (int) x.size(), out.data());
    for (size_t k = 0; k < x.size(); ++k)
    {
        const double expected = std::log (x[k]);
        // Zero, denormal and infinite inputs must give exactly the library's result. The others
        // are held to a relative error, which is strict near 1: for 1 + 1e-15 the log is about
        // 1e-15, so the error may be only about 1e-27.
        if (! std::isfinite (expected) || x[k] < std::numeric_limits<double>::min())
            EXPECT_EQ (out[k], expected) << "x = " << x[k];
        else if (expected == 0.0)
            EXPECT_EQ (out[k], 0.0);
        else
            EXPECT_LE (std::abs (out[k] - expected), 1e-12 * std::abs (expected)) << "x = " << x[k];
    }

    // NaN is tested apart because it equals nothing, itself included. The result starts at 0.0, so
    // an output left unwritten would fail.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double nanLog = 0.0;
    LogMagnitudeTerms::logs (&nan, 1, &nanLog);
    EXPECT_TRUE (std::isnan (nanLog));
}

TEST (LogMagnitudeTerms, NormalEquationsAddJacobianProducts)
{
    struct Case
    {
        int rows, cols, stride;
    };
    // Rows not a multiple of the vector width, fewer rows than one vector, and the refined
    // stages' column counts (7, 9) beside a general one; columns further apart than the rows.
    const Case cases[] { { 7, 3, 10 }, { 53, 7, 60 }, { 48, 9, 52 }, { 3, 7, 4 }, { 38, 9, 41 } };
    for (const auto& c : cases)
    {
        const int rows = c.rows, cols = c.cols, stride = c.stride;
        // Columns are stride apart: with 7 rows and a stride of 10, column 1 starts at index 10
        // and entries 7 to 9 are padding. Reading even one of them would swamp the 1e-13
        // tolerance.
        std::vector<double> jacobian ((size_t) (cols * stride), 1e9); // padding rows must be ignored
        std::vector<double> residuals ((size_t) rows);
        for (int k = 0; k < rows; ++k)
        {
            residuals[(size_t) k] = 0.5 - 0.1 * k;
            for (int j = 0; j < cols; ++j)
                jacobian[(size_t) (j * stride + k)] = std::sin (1.0 + k + 3.0 * j);
        }
        std::vector<double> normal ((size_t) (cols * cols)), gradient ((size_t) cols);
        // The starting values are not zero, so overwriting instead of adding would show. They are
        // not symmetric either: with 3 columns, (1, 0) starts at 0.25 and (0, 1) at 0.75, so both
        // triangles must be updated in place rather than one copied to the other.
        for (int i = 0; i < cols * cols; ++i)
            normal[(size_t) i] = 0.25 * i;
        for (int j = 0; j < cols; ++j)
            gradient[(size_t) j] = -1.0 * j;
        const auto normalBefore = normal;
        const auto gradientBefore = gradient;

        LogMagnitudeTerms::accumulate (jacobian.data(), stride, rows, cols, residuals.data(), normal.data(),
                                       gradient.data());

        for (int i = 0; i < cols; ++i)
        {
            // The gradient gains the Jacobian's transpose times the residuals with a plus sign.
            double g = 0.0;
            for (int k = 0; k < rows; ++k)
                g += jacobian[(size_t) (i * stride + k)] * residuals[(size_t) k];
            EXPECT_NEAR (gradient[(size_t) i], gradientBefore[(size_t) i] + g, 1e-13) << rows << " x " << cols;
            for (int j = 0; j < cols; ++j)
            {
                double n = 0.0;
                for (int k = 0; k < rows; ++k)
                    n += jacobian[(size_t) (i * stride + k)] * jacobian[(size_t) (j * stride + k)];
                EXPECT_NEAR (normal[(size_t) (j * cols + i)], normalBefore[(size_t) (j * cols + i)] + n, 1e-13)
                    << rows << " x " << cols << " (" << i << ", " << j << ")";
            }
        }
    }
}

} // namespace
} // namespace korvel
