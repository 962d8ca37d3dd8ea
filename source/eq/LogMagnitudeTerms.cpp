/*
 * Supplies the sums for a least-squares step on log magnitudes: logs() takes the logarithms, and
 * accumulate() adds one block of rows to J^T J and J^T r.
 */
#include "eq/LogMagnitudeTerms.h"

#include "dsp/DotProduct.h"
#include "dsp/FastMath.h"

#include <cmath>
#include <limits>

namespace korvel
{

KORVEL_VECTOR_CLONES
void LogMagnitudeTerms::logs (const double* x, int count, double* out) noexcept
{
    // The fast form on every value (the clamp keeps it defined), then the rare others redone.
    constexpr double smallest = std::numeric_limits<double>::min();
    constexpr double largest = std::numeric_limits<double>::max();
    for (int k = 0; k < count; ++k)
        out[k] = fastmath::log (fastmath::clamp (x[k], smallest, largest));
    // The negated test also catches NaN. Zero gives minus infinity and a negative value NaN, as
    // std::log does. x is read again here, so out must not be the same array.
    for (int k = 0; k < count; ++k)
        if (! (x[k] >= smallest && x[k] <= largest))
            out[k] = std::log (x[k]);
}

// Adds to normal and gradient, so rows can arrive in several blocks and the caller must zero both
// before the first. Each product is computed once for i >= j and mirrored; the diagonal is added
// only once.
KORVEL_VECTOR_CLONES
void LogMagnitudeTerms::accumulate (const double* jacobian, int stride, int rows, int cols, const double* residuals,
                                    double* normal, double* gradient) noexcept
{
    for (int j = 0; j < cols; ++j)
    {
        const double* column = jacobian + j * stride;
        gradient[j] += dotProduct (column, residuals, rows);
        for (int i = j; i < cols; ++i)
        {
            const double sum = dotProduct (jacobian + i * stride, column, rows);
            normal[j * cols + i] += sum;
            if (i != j)
                normal[i * cols + j] += sum;
        }
    }
}

} // namespace korvel
