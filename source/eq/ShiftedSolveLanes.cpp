/*
 * Solves (s I - H) x = b for several complex shifts s at once, one shift per vector lane, with b
 * real and H real and upper Hessenberg. solve() reads the shifts from shiftRe and shiftIm and
 * leaves the solutions in xRe and xIm, lane l of unknown i at index i * lanes + l. project() and
 * turn() multiply those stored solutions by a real row or a real matrix, so they need a successful
 * solve() of the same order n first.
 */
#include "eq/ShiftedSolveLanes.h"

#include "dsp/FastMath.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvel
{

namespace
{
constexpr int L = ShiftedSolveLanes::lanes;

// One value per lane; the compiler maps operations on these to whole vector registers (two
// halves on targets with narrower vectors). Comparisons give all-ones or all-zeros per lane.
using Lanes = double __attribute__ ((vector_size (L * sizeof (double))));
using LaneMask = std::int64_t __attribute__ ((vector_size (L * sizeof (double))));
static_assert (sizeof (Lanes) == L * sizeof (double));

[[gnu::always_inline]] inline void fill (Lanes& lanes, double value) noexcept
{
    for (int l = 0; l < L; ++l)
        lanes[l] = value;
}

// The order is a template argument so that every loop unrolls; forced inline so that it is
// compiled for the target of each clone of the caller.
template <int N>
[[gnu::always_inline]] inline bool solveLanes (const double* h, const double* shiftRe, const double* shiftIm,
                                               const double* rhs, double* xRe, double* xIm) noexcept
{
    constexpr auto n = (std::size_t) N;
    Lanes sRe, sIm;
    std::memcpy (&sRe, shiftRe, sizeof sRe);
    std::memcpy (&sIm, shiftIm, sizeof sIm);

    Lanes re[n][n], im[n][n], br[n], bi[n];
    const Lanes zero = {};
    for (int i = 0; i < N; ++i)
    {
        for (int j = 0; j < N; ++j)
        {
            // h is column-major, h[column * N + row]. With the shift added on the diagonal this
            // builds s I - H: for N = 1, h = 2, s = 5 and rhs = 6 the entry is 3 and the solution
            // 6 / 3 = 2.
            fill (re[i][j], -h[j * N + i]);
            im[i][j] = zero;
        }
        re[i][i] += sRe;
        im[i][i] = sIm;
        fill (br[i], rhs[i]);
        bi[i] = zero;
    }

    Lanes invRe[n], invIm[n]; // reciprocals of the pivots
    // Whether every pivot so far is usable, per lane: checked once at the end (a zero pivot only
    // spoils the lanes' own results, which are then not used).
    LaneMask allUsable = ~LaneMask {};
    // Unrolled in full, so that every entry has a fixed place (registers where they suffice)
    // instead of being indexed on the stack by the step.
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
    {
        Lanes pivotSize = re[k][k] * re[k][k] + im[k][k] * im[k][k];
        if (k + 1 < N)
        {
            // Below the diagonal a Hessenberg matrix has just the one entry in row k + 1, so
            // partial pivoting compares two rows. Squared magnitudes order the same way as
            // magnitudes and spare the roots.
            const Lanes belowSize = re[k + 1][k] * re[k + 1][k] + im[k + 1][k] * im[k + 1][k];
            // Lanes may disagree about swapping, so there is no branch: the mask picks between the
            // two rows per lane.
            const LaneMask swap = belowSize > pivotSize;
            const auto exchange = [&swap] (Lanes& upper, Lanes& lower) {
                const LaneMask u = (LaneMask) upper, w = (LaneMask) lower;
                upper = (Lanes) ((swap & w) | (~swap & u));
                lower = (Lanes) ((swap & u) | (~swap & w));
            };
            // Columns before k are finished and not read again, so the exchange starts at k. The
            // right-hand side has to move with its row.
            for (int j = k; j < N; ++j)
            {
                exchange (re[k][j], re[k + 1][j]);
                exchange (im[k][j], im[k + 1][j]);
            }
            exchange (br[k], br[k + 1]);
            exchange (bi[k], bi[k + 1]);
            pivotSize = (Lanes) ((swap & (LaneMask) belowSize) | (~swap & (LaneMask) pivotSize));
        }
        // A NaN pivot fails this comparison too, so it also makes the solve report failure.
        allUsable &= pivotSize > 0.0;
        // 1 / p is conj(p) / |p|^2: p = 3 + 4i gives 3/25 - 4/25 i. The back substitution reuses
        // these, so it needs no division.
        invRe[k] = re[k][k] / pivotSize;
        invIm[k] = -im[k][k] / pivotSize;
        if (k + 1 < N)
        {
            const int i = k + 1;
            const Lanes fr = re[i][k] * invRe[k] - im[i][k] * invIm[k];
            const Lanes fi = re[i][k] * invIm[k] + im[i][k] * invRe[k];
            for (int j = k + 1; j < N; ++j)
            {
                // Column k itself is left as it was: its entry would become zero, and the back
                // substitution reads nothing below the diagonal.
                re[i][j] -= fr * re[k][j] - fi * im[k][j];
                im[i][j] -= fr * im[k][j] + fi * re[k][j];
            }
            br[i] -= fr * br[k] - fi * bi[k];
            bi[i] -= fr * bi[k] + fi * br[k];
        }
    }

    // One unusable lane rejects the whole batch. The return comes before the copies, so xRe and
    // xIm still hold what they held before.
    for (int l = 0; l < L; ++l)
        if (allUsable[l] == 0)
            return false;

    Lanes x[n], y[n];
#pragma GCC unroll 8
    for (int i = N - 1; i >= 0; --i)
    {
        Lanes sr = br[i], si = bi[i];
        for (int j = i + 1; j < N; ++j)
        {
            sr -= re[i][j] * x[j] - im[i][j] * y[j];
            si -= re[i][j] * y[j] + im[i][j] * x[j];
        }
        x[i] = sr * invRe[i] - si * invIm[i];
        y[i] = sr * invIm[i] + si * invRe[i];
    }
    std::memcpy (xRe, x, sizeof x);
    std::memcpy (xIm, y, sizeof y);
    return true;
}
} // namespace
KORVEL_VECTOR_CLONES
bool ShiftedSolveLanes::solve (int n, const double* h, const double* rhs) noexcept
{
    // The run-time order selects a fixed-size solver; outside 1..8 nothing is written and the
    // result is false.
    switch (n)
    {
        case 1: return solveLanes<1> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        case 2: return solveLanes<2> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        case 3: return solveLanes<3> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        case 4: return solveLanes<4> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        case 5: return solveLanes<5> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        case 6: return solveLanes<6> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        case 7: return solveLanes<7> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        case 8: return solveLanes<8> (h, shiftRe, shiftIm, rhs, xRe, xIm);
        default: return false;
    }
}

namespace
{
// Computes c x + d per lane. c and d are real, so the real and imaginary sums stay apart and d
// enters the real one alone.
template <int N>
[[gnu::always_inline]] inline void projectLanes (const double* c, double d, const double* xRe, const double* xIm,
                                                 double* outRe, double* outIm) noexcept
{
    Lanes sr = {}, si = {}, x, y;
    for (int i = 0; i < N; ++i)
    {
        std::memcpy (&x, xRe + i * L, sizeof x);
        std::memcpy (&y, xIm + i * L, sizeof y);
        sr += c[i] * x;
        si += c[i] * y;
    }
    sr += d;
    std::memcpy (outRe, &sr, sizeof sr);
    std::memcpy (outIm, &si, sizeof si);
}

// Multiplies the solutions by the real matrix q, column-major like h. Row i of the result starts
// at i * stride, so stride must be at least L or rows overwrite each other.
template <int N>
[[gnu::always_inline]] inline void turnLanes (const double* q, const double* xRe, const double* xIm, double* outRe,
                                              double* outIm, int stride) noexcept
{
    Lanes x[(std::size_t) N], y[(std::size_t) N];
    std::memcpy (x, xRe, sizeof x);
    std::memcpy (y, xIm, sizeof y);
    for (int i = 0; i < N; ++i)
    {
        Lanes sr = {}, si = {};
        for (int j = 0; j < N; ++j)
        {
            sr += q[j * N + i] * x[j];
            si += q[j * N + i] * y[j];
        }
        std::memcpy (outRe + i * stride, &sr, sizeof sr);
        std::memcpy (outIm + i * stride, &si, sizeof si);
    }
}
} // namespace

KORVEL_VECTOR_CLONES
void ShiftedSolveLanes::project (int n, const double* c, double d, double* outRe, double* outIm) const noexcept
{
    switch (n)
    {
        case 5: projectLanes<5> (c, d, xRe, xIm, outRe, outIm); return;
        case 6: projectLanes<6> (c, d, xRe, xIm, outRe, outIm); return;
        case 8: projectLanes<8> (c, d, xRe, xIm, outRe, outIm); return;
        default: break;
    }
    for (int l = 0; l < L; ++l)
    {
        double sr = 0.0, si = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sr += c[i] * xRe[i * L + l];
            si += c[i] * xIm[i * L + l];
        }
        outRe[l] = sr + d;
        outIm[l] = si;
    }
}

KORVEL_VECTOR_CLONES
void ShiftedSolveLanes::turn (int n, const double* q, double* outRe, double* outIm, int stride) const noexcept
{
    switch (n)
    {
        case 5: turnLanes<5> (q, xRe, xIm, outRe, outIm, stride); return;
        case 6: turnLanes<6> (q, xRe, xIm, outRe, outIm, stride); return;
        case 8: turnLanes<8> (q, xRe, xIm, outRe, outIm, stride); return;
        default: break;
    }
    // Fallback for the remaining orders. It reads xRe and xIm while writing, so the output must
    // not overlap them.
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < L; ++l)
        {
            double sr = 0.0, si = 0.0;
            for (int j = 0; j < n; ++j)
            {
                sr += q[j * n + i] * xRe[j * L + l];
                si += q[j * n + i] * xIm[j * L + l];
            }
            outRe[i * stride + l] = sr;
            outIm[i * stride + l] = si;
        }
}

} // namespace korvel
