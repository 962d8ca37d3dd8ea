#pragma once

// The per-grid-point sums of the log-magnitude refinement, written as loops over whole arrays so
// that they vectorise (compiled for wide vectors where the machine has them): the logarithms of
// the squared fitted magnitudes, and the Gauss-Newton normal equations from the Jacobian.

namespace korvel
{

struct LogMagnitudeTerms
{
    // out[k] = ln x[k]. Positive normal finite values take a branch-free form within a few ulp of
    // the library's; anything else (0, subnormal, infinite, NaN) takes the library's.
    static void logs (const double* x, int count, double* out) noexcept;

    // normal += J^T J and gradient += J^T r for a Jacobian J of rows x cols (column-major, column
    // j starting at jacobian + j * stride) and residuals r; normal is cols x cols, column-major.
    static void accumulate (const double* jacobian, int stride, int rows, int cols, const double* residuals,
                            double* normal, double* gradient) noexcept;
};

} // namespace korvel
