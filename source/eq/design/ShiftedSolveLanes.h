#pragma once

// Solves (s I - H) x = b for one real upper Hessenberg H, one real b and several complex shifts s
// at once, one shift per lane. A designer makes two such solves per grid frequency; laying the
// frequencies side by side (structure of arrays) lets every step of the elimination run on all lanes
// in one vector operation. Each lane does exactly what a single solve does: the same pivot choice
// (the diagonal row or the one below it, whichever is larger), made per lane by selection instead
// of a branch, and the same operations in the same order.

namespace korvel
{

struct ShiftedSolveLanes
{
    static constexpr int lanes = 4;
    static constexpr int maxOrder = 8;

    double shiftRe[lanes] {};
    double shiftIm[lanes] {};
    // Solution, state-major: state i of lane l at [i * lanes + l].
    double xRe[maxOrder * lanes] {};
    double xIm[maxOrder * lanes] {};

    // h: n x n, column-major, upper Hessenberg (entries below the subdiagonal are ignored); rhs: n
    // values. n is 1..maxOrder. Returns false when a pivot is zero in any lane (x is then undefined).
    bool solve (int n, const double* h, const double* rhs) noexcept;
    // first.solve (n, h, rhs) and second.solve (n, g, rhsSecond) at once, the two interleaved.
    static bool solveTwo (int n, ShiftedSolveLanes& first, const double* h, const double* rhs,
                          ShiftedSolveLanes& second, const double* g, const double* rhsSecond) noexcept;

    // After a solve, per lane: sum_i c_i x_i + d for n real c.
    void project (int n, const double* c, double d, double* outRe, double* outIm) const noexcept;
    // After a solve, per lane: q x for a real n x n q (column-major); row i of lane l goes to
    // out[i * stride + l].
    void turn (int n, const double* q, double* outRe, double* outIm, int stride) const noexcept;
};

} // namespace korvel
