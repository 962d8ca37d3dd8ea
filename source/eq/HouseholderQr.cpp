#include "eq/HouseholderQr.h"

#include "dsp/FastMath.h"

#include <cmath>
#include <limits>

namespace korvel
{

namespace
{
// A dot product in eight partial sums, two vectors' worth: each reflector waits on its product
// with the column or the right-hand side, and one chain of additions would set the pace.
[[gnu::always_inline]] inline double reflectorProduct (const double* a, const double* b, int count) noexcept
{
    double partial[8] = {};
    int i = 0;
    for (; i + 8 <= count; i += 8)
        for (int l = 0; l < 8; ++l)
            partial[l] += a[i + l] * b[i + l];
    double sum = ((partial[0] + partial[4]) + (partial[1] + partial[5])) + ((partial[2] + partial[6]) + (partial[3] + partial[7]));
    for (; i < count; ++i)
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
        const double tailSquared = reflectorProduct (column + j + 1, column + j + 1, rows - (j + 1));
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
        // By the reciprocal: a division per row would keep the divider busy for longer than the
        // rest of the column's work.
        const double scale = 1.0 / (alpha - beta);
        for (int i = j + 1; i < rows; ++i)
            column[i] *= scale;
        tau[j] = (beta - alpha) / beta;
        column[j] = beta;

        for (int c = j + 1; c < cols; ++c)
        {
            double* other = a + c * rows;
            const double t = tau[j] * (other[j] + reflectorProduct (column + j + 1, other + j + 1, rows - (j + 1)));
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
        const double t = tau[j] * (b[j] + reflectorProduct (v + j + 1, b + j + 1, rows - (j + 1)));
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
