#include "eq/design/ShiftedSolveLanes.h"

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

// Selects `lower` in the lanes where `swap` is set and `upper` elsewhere, and the other one back.
[[gnu::always_inline]] inline void exchange (LaneMask swap, Lanes& upper, Lanes& lower) noexcept
{
    const LaneMask u = (LaneMask) upper, w = (LaneMask) lower;
    upper = (Lanes) ((swap & w) | (~swap & u));
    lower = (Lanes) ((swap & u) | (~swap & w));
}

// One system (s I - H) x = b over the lanes, solved step by step so that two systems can advance
// side by side. The order is a template argument so that every loop unrolls; everything is forced
// inline so that it is compiled for the target of each clone of the caller.
//
// In a Hessenberg matrix step k of the elimination involves only row k, as the steps before left
// it, and row k + 1, still as built. So the row being worked on is carried from step to step, the
// row below is built from h when its step comes, and each finished pivot row is kept for the back
// substitution: far fewer values live at a time than in the whole matrix.
template <int N>
struct LaneSystem
{
    static constexpr auto n = (std::size_t) N;

    const double* h;
    const double* rhs;
    Lanes sRe, sIm;
    Lanes re[n], im[n], br, bi;                                 // row k before step k
    Lanes pivotRe[n][n], pivotIm[n][n], pivotBr[n], pivotBi[n]; // row k after step k, columns k + 1 on
    Lanes invRe[n], invIm[n];                                   // reciprocals of the pivots
    // Whether every pivot so far is usable, per lane: checked once at the end (a zero pivot only
    // spoils the lanes' own results, which are then not used).
    LaneMask allUsable;
    Lanes x[n], y[n];

    [[gnu::always_inline]] LaneSystem (const double* hessenberg, const double* shiftRe, const double* shiftIm,
                                       const double* b) noexcept
        : h (hessenberg)
        , rhs (b)
    {
        std::memcpy (&sRe, shiftRe, sizeof sRe);
        std::memcpy (&sIm, shiftIm, sizeof sIm);
        allUsable = ~LaneMask {};
        buildRow (0, 0, re, im, br, bi);
    }

    // Row r of (s I - H), columns `from` on.
    [[gnu::always_inline]] void buildRow (int r, int from, Lanes (&rowRe)[n], Lanes (&rowIm)[n], Lanes& rowBr,
                                          Lanes& rowBi) const noexcept
    {
        const Lanes zero = {};
        for (int j = from; j < N; ++j)
        {
            fill (rowRe[j], -h[j * N + r]);
            rowIm[j] = zero;
        }
        rowRe[r] += sRe;
        rowIm[r] = sIm;
        fill (rowBr, rhs[r]);
        rowBi = zero;
    }

    [[gnu::always_inline]] void eliminate (int k) noexcept
    {
        Lanes pivotSize = re[k] * re[k] + im[k] * im[k];
        Lanes belowRe[n], belowIm[n], belowBr, belowBi;
        if (k + 1 < N)
        {
            buildRow (k + 1, k, belowRe, belowIm, belowBr, belowBi);
            const Lanes belowSize = belowRe[k] * belowRe[k] + belowIm[k] * belowIm[k];
            const LaneMask swap = belowSize > pivotSize;
            for (int j = k; j < N; ++j)
            {
                exchange (swap, re[j], belowRe[j]);
                exchange (swap, im[j], belowIm[j]);
            }
            exchange (swap, br, belowBr);
            exchange (swap, bi, belowBi);
            pivotSize = (Lanes) ((swap & (LaneMask) belowSize) | (~swap & (LaneMask) pivotSize));
        }
        allUsable &= pivotSize > 0.0;
        invRe[k] = re[k] / pivotSize;
        invIm[k] = -im[k] / pivotSize;
        for (int j = k + 1; j < N; ++j)
        {
            pivotRe[k][j] = re[j];
            pivotIm[k][j] = im[j];
        }
        pivotBr[k] = br;
        pivotBi[k] = bi;
        if (k + 1 < N)
        {
            const Lanes fr = belowRe[k] * invRe[k] - belowIm[k] * invIm[k];
            const Lanes fi = belowRe[k] * invIm[k] + belowIm[k] * invRe[k];
            for (int j = k + 1; j < N; ++j)
            {
                re[j] = belowRe[j] - (fr * pivotRe[k][j] - fi * pivotIm[k][j]);
                im[j] = belowIm[j] - (fr * pivotIm[k][j] + fi * pivotRe[k][j]);
            }
            br = belowBr - (fr * pivotBr[k] - fi * pivotBi[k]);
            bi = belowBi - (fr * pivotBi[k] + fi * pivotBr[k]);
        }
    }

    [[gnu::always_inline]] void substitute (int i) noexcept
    {
        Lanes sr = pivotBr[i], si = pivotBi[i];
        for (int j = i + 1; j < N; ++j)
        {
            sr -= pivotRe[i][j] * x[j] - pivotIm[i][j] * y[j];
            si -= pivotRe[i][j] * y[j] + pivotIm[i][j] * x[j];
        }
        x[i] = sr * invRe[i] - si * invIm[i];
        y[i] = sr * invIm[i] + si * invRe[i];
    }

    [[gnu::always_inline]] bool usable() const noexcept
    {
        for (int l = 0; l < L; ++l)
            if (allUsable[l] == 0)
                return false;
        return true;
    }

    [[gnu::always_inline]] void store (double* xRe, double* xIm) const noexcept
    {
        std::memcpy (xRe, x, sizeof x);
        std::memcpy (xIm, y, sizeof y);
    }
};

template <int N>
[[gnu::always_inline]] inline bool solveLanes (ShiftedSolveLanes& s, const double* h, const double* rhs) noexcept
{
    LaneSystem<N> system (h, s.shiftRe, s.shiftIm, rhs);
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
        system.eliminate (k);
    if (! system.usable())
        return false;
#pragma GCC unroll 8
    for (int i = N - 1; i >= 0; --i)
        system.substitute (i);
    system.store (s.xRe, s.xIm);
    return true;
}

// Two independent systems with their steps interleaved: each step waits on the one before it (a
// division among them), and the other system's step fills that wait.
template <int N>
[[gnu::always_inline]] inline bool solveTwoLanes (ShiftedSolveLanes& s, const double* h, const double* rhs,
                                                  ShiftedSolveLanes& t, const double* g, const double* rhsT) noexcept
{
    LaneSystem<N> first (h, s.shiftRe, s.shiftIm, rhs);
    LaneSystem<N> second (g, t.shiftRe, t.shiftIm, rhsT);
#pragma GCC unroll 8
    for (int k = 0; k < N; ++k)
    {
        first.eliminate (k);
        second.eliminate (k);
    }
    if (! first.usable() || ! second.usable())
        return false;
#pragma GCC unroll 8
    for (int i = N - 1; i >= 0; --i)
    {
        first.substitute (i);
        second.substitute (i);
    }
    first.store (s.xRe, s.xIm);
    second.store (t.xRe, t.xIm);
    return true;
}
} // namespace
KORVEL_VECTOR_CLONES
bool ShiftedSolveLanes::solve (int n, const double* h, const double* rhs) noexcept
{
    switch (n)
    {
        case 1: return solveLanes<1> (*this, h, rhs);
        case 2: return solveLanes<2> (*this, h, rhs);
        case 3: return solveLanes<3> (*this, h, rhs);
        case 4: return solveLanes<4> (*this, h, rhs);
        case 5: return solveLanes<5> (*this, h, rhs);
        case 6: return solveLanes<6> (*this, h, rhs);
        case 7: return solveLanes<7> (*this, h, rhs);
        case 8: return solveLanes<8> (*this, h, rhs);
        default: return false;
    }
}

KORVEL_VECTOR_CLONES
bool ShiftedSolveLanes::solveTwo (int n, ShiftedSolveLanes& first, const double* h, const double* rhs,
                                  ShiftedSolveLanes& second, const double* g, const double* rhsSecond) noexcept
{
    switch (n)
    {
        case 5: return solveTwoLanes<5> (first, h, rhs, second, g, rhsSecond);
        case 6: return solveTwoLanes<6> (first, h, rhs, second, g, rhsSecond);
        case 8: return solveTwoLanes<8> (first, h, rhs, second, g, rhsSecond);
        default: return first.solve (n, h, rhs) && second.solve (n, g, rhsSecond);
    }
}

namespace
{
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
