#include "eq/HouseholderQr.h"

#include "dsp/FastMath.h"

#include <cmath>
#include <limits>

namespace korvel
{

namespace
{
// sum a[i] b[i] over [begin, end) in four interleaved partial sums, so that it vectorises.
[[gnu::always_inline]] inline double dot (const double* a, const double* b, int begin, int end) noexcept
{
    double partial[4] = {};
    int i = begin;
    for (; i + 4 <= end; i += 4)
        for (int l = 0; l < 4; ++l)
            partial[l] += a[i + l] * b[i + l];
    double sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    for (; i < end; ++i)
        sum += a[i] * b[i];
    return sum;
}
} // namespace

KORVEL_VECTOR_CLONES
void HouseholderQr::factorise (double* a, int rows, int cols, double* tau) noexcept
{
    for (int j = 0; j < cols; ++j)
    {
        // The reflector that maps column j's part from the diagonal down onto (beta, 0, ..., 0).
        double* column = a + j * rows;
        const double alpha = column[j];
        const double tailSquared = dot (column, column, j + 1, rows);
        if (tailSquared <= std::numeric_limits<double>::min())
        {
            tau[j] = 0.0;
            for (int i = j + 1; i < rows; ++i)
                column[i] = 0.0;
            continue;
        }
        double beta = std::sqrt (alpha * alpha + tailSquared);
        if (alpha >= 0.0)
            beta = -beta;
        const double pivotPart = alpha - beta;
        for (int i = j + 1; i < rows; ++i)
            column[i] /= pivotPart;
        tau[j] = (beta - alpha) / beta;
        column[j] = beta;

        for (int c = j + 1; c < cols; ++c)
        {
            double* other = a + c * rows;
            const double t = tau[j] * (other[j] + dot (column, other, j + 1, rows));
            other[j] -= t;
            for (int i = j + 1; i < rows; ++i)
                other[i] -= column[i] * t;
        }
    }
}

KORVEL_VECTOR_CLONES
void HouseholderQr::solve (const double* qr, int rows, int cols, const double* tau, double* b, double* x) noexcept
{
    // Q^T b: the reflectors I - tau v v^T (v = [1, essential part]) in the order they were made.
    for (int j = 0; j < cols; ++j)
    {
        const double* v = qr + j * rows;
        const double t = tau[j] * (b[j] + dot (v, b, j + 1, rows));
        b[j] -= t;
        for (int i = j + 1; i < rows; ++i)
            b[i] -= v[i] * t;
    }
    for (int i = cols - 1; i >= 0; --i)
    {
        double s = b[i];
        for (int j = i + 1; j < cols; ++j)
            s -= qr[j * rows + i] * x[j];
        x[i] = s / qr[i * rows + i];
    }
}

} // namespace korvel
