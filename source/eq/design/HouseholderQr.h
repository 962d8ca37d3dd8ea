#pragma once

// Householder QR of a tall matrix and least-squares solves with it, in the compact form the
// matrix library also uses (R on and above the diagonal, the essential parts of the reflectors
// I - tau v v^T, v = [1, essential part], below it, the coefficients tau apart). A design
// factorises one matrix and re-solves it with new right-hand sides several times; the long loops
// over the rows are written to vectorise and compiled for wide vectors where the machine has them.

namespace korvel
{

struct HouseholderQr
{
    // a: rows x cols (rows >= cols), column-major with leading dimension rows, replaced by its
    // factorisation; tau receives cols coefficients.
    static void factorise (double* a, int rows, int cols, double* tau) noexcept;

    // x = R^-1 Q^T b with a factorisation made by factorise (or the library's HouseholderQR). b holds
    // the rows right-hand side values and is overwritten (with Q^T b); x receives cols unknowns.
    static void solve (const double* qr, int rows, int cols, const double* tau, double* b, double* x) noexcept;
};

} // namespace korvel
