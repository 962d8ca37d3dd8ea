#include "eq/design/HouseholderQr.h"

#include "dsp/DotProduct.h"
#include "dsp/FastMath.h"

#include <cmath>
#include <limits>

namespace korvel
{

// Each reflector waits on its products with the columns or the right-hand side: they run in eight
// partial sums, so that one chain of additions does not set the pace.
KORVEL_VECTOR_CLONES
void HouseholderQr::factorise (double* a, int rows, int cols, double* tau) noexcept
{
    for (int j = 0; j < cols; ++j)
    {
        // The reflector that maps column j's part from the diagonal down onto (beta, 0, ..., 0).
        double* column = a + j * rows;
        const double alpha = column[j];
        const double tailSquared = dotProduct<8> (column + j + 1, column + j + 1, rows - (j + 1));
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
            const double t = tau[j] * (other[j] + dotProduct<8> (column + j + 1, other + j + 1, rows - (j + 1)));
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
        const double t = tau[j] * (b[j] + dotProduct<8> (v + j + 1, b + j + 1, rows - (j + 1)));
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
