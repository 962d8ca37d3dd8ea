#include "eq/LogMagnitudeTerms.h"

#include "dsp/FastMath.h"

#include <cmath>
#include <limits>

namespace korvel
{

namespace
{
// sum a[i] b[i] in four interleaved partial sums, so that it vectorises.
[[gnu::always_inline]] inline double dot (const double* a, const double* b, int count) noexcept
{
    double partial[4] = {};
    int i = 0;
    for (; i + 4 <= count; i += 4)
        for (int l = 0; l < 4; ++l)
            partial[l] += a[i + l] * b[i + l];
    double sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    for (; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}
} // namespace

KORVEL_VECTOR_CLONES
void LogMagnitudeTerms::logs (const double* x, int count, double* out) noexcept
{
    // The fast form on every value (the clamp keeps it defined), then the rare others redone.
    constexpr double smallest = std::numeric_limits<double>::min();
    constexpr double largest = std::numeric_limits<double>::max();
    for (int k = 0; k < count; ++k)
        out[k] = fastmath::log (fastmath::clamp (x[k], smallest, largest));
    for (int k = 0; k < count; ++k)
        if (! (x[k] >= smallest && x[k] <= largest))
            out[k] = std::log (x[k]);
}

KORVEL_VECTOR_CLONES
void LogMagnitudeTerms::accumulate (const double* jacobian, int stride, int rows, int cols, const double* residuals,
                                    double* normal, double* gradient) noexcept
{
    for (int j = 0; j < cols; ++j)
    {
        const double* column = jacobian + j * stride;
        gradient[j] += dot (column, residuals, rows);
        for (int i = j; i < cols; ++i)
        {
            const double sum = dot (jacobian + i * stride, column, rows);
            normal[j * cols + i] += sum;
            if (i != j)
                normal[i * cols + j] += sum;
        }
    }
}

} // namespace korvel
