#include "eq/HouseholderSolve.h"

#include "dsp/FastMath.h"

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
}

KORVEL_VECTOR_CLONES
void HouseholderSolve::solve (const double* qr, int rows, int cols, const double* tau, double* b, double* x) noexcept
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
