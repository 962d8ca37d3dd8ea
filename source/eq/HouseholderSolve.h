#pragma once

// Least-squares solve with a Householder QR factorisation in the matrix library's compact form
// (R on and above the diagonal, the essential parts of the reflectors below it, their
// coefficients tau apart): x = R^-1 Q^T b. A design re-solves one factorisation with new
// right-hand sides several times; this is that solve, with its long loops over the rows written
// to vectorise and compiled for wide vectors where the machine has them.

namespace korvel
{

struct HouseholderSolve
{
    // qr: rows x cols, column-major with leading dimension rows; tau: cols coefficients. b holds
    // the rows right-hand side values and is overwritten (with Q^T b); x receives cols unknowns.
    static void solve (const double* qr, int rows, int cols, const double* tau, double* b, double* x) noexcept;
};

} // namespace korvel
