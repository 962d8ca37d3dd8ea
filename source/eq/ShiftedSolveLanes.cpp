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
            fill (re[i][j], -h[j * N + i]);
            im[i][j] = zero;
        }
        re[i][i] += sRe;
        im[i][i] = sIm;
        fill (br[i], rhs[i]);
        bi[i] = zero;
    }

    Lanes invRe[n], invIm[n]; // reciprocals of the pivots
    for (int k = 0; k < N; ++k)
    {
        Lanes pivotSize = re[k][k] * re[k][k] + im[k][k] * im[k][k];
        if (k + 1 < N)
        {
            const Lanes belowSize = re[k + 1][k] * re[k + 1][k] + im[k + 1][k] * im[k + 1][k];
            const LaneMask swap = belowSize > pivotSize;
            const auto exchange = [&swap] (Lanes& upper, Lanes& lower) {
                const LaneMask u = (LaneMask) upper, w = (LaneMask) lower;
                upper = (Lanes) ((swap & w) | (~swap & u));
                lower = (Lanes) ((swap & u) | (~swap & w));
            };
            for (int j = k; j < N; ++j)
            {
                exchange (re[k][j], re[k + 1][j]);
                exchange (im[k][j], im[k + 1][j]);
            }
            exchange (br[k], br[k + 1]);
            exchange (bi[k], bi[k + 1]);
            pivotSize = (Lanes) ((swap & (LaneMask) belowSize) | (~swap & (LaneMask) pivotSize));
        }
        const LaneMask usable = pivotSize > 0.0;
        for (int l = 0; l < L; ++l)
            if (usable[l] == 0)
                return false;
        invRe[k] = re[k][k] / pivotSize;
        invIm[k] = -im[k][k] / pivotSize;
        if (k + 1 < N)
        {
            const int i = k + 1;
            const Lanes fr = re[i][k] * invRe[k] - im[i][k] * invIm[k];
            const Lanes fi = re[i][k] * invIm[k] + im[i][k] * invRe[k];
            for (int j = k + 1; j < N; ++j)
            {
                re[i][j] -= fr * re[k][j] - fi * im[k][j];
                im[i][j] -= fr * im[k][j] + fi * re[k][j];
            }
            br[i] -= fr * br[k] - fi * bi[k];
            bi[i] -= fr * bi[k] + fi * br[k];
        }
    }

    Lanes x[n], y[n];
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

} // namespace korvel
