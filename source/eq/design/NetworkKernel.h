#pragma once

// A state-space design laid out for the sample loop: A by columns, each column's rows in vectors
// of four (padded with zero rows), so that one state update is N vector multiply-adds instead of
// N * N scalar ones. Every state sums its terms in the order StateSpaceDesign::run does, so the
// results are the same. A stage loads its current design into a kernel for a run between two
// control ticks and stores it back when the run has moved it.

#include "dsp/IntArray.h"
#include "dsp/Vec4.h"
#include "eq/design/StateSpaceDesign.h"

#include <cstddef>

namespace korvel
{

template <int N>
struct NetworkKernel
{
    static constexpr int vectors = (N + 3) / 4;
    static constexpr std::size_t vectorCount = (std::size_t) vectors;
    static constexpr std::size_t stateCount = (std::size_t) N;

    // The states of one channel, padded like the rows.
    struct States
    {
        Vec4 v[vectorCount];

        void clear() noexcept
        {
            for (auto& part : v)
                part = Vec4 {};
        }
    };

    Vec4 a[stateCount][vectorCount]; // column j of A
    Vec4 b[vectorCount];
    double c[stateCount];
    double d;

    void load (const StateSpaceDesign<N>& s) noexcept
    {
        double column[vectorCount * 4];
        for (int j = 0; j < N; ++j)
        {
            for (int i = 0; i < vectors * 4; ++i)
                column[i] = i < N ? s.A()[i * N + j] : 0.0;
            for (int v = 0; v < vectors; ++v)
                a[j][v] = load4 (column + 4 * v);
        }
        for (int i = 0; i < vectors * 4; ++i)
            column[i] = i < N ? s.B()[i] : 0.0;
        for (int v = 0; v < vectors; ++v)
            b[v] = load4 (column + 4 * v);
        for (int i = 0; i < N; ++i)
            c[i] = s.C()[i];
        d = s.D();
    }

    void store (StateSpaceDesign<N>& s) const noexcept
    {
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i)
                s.A()[i * N + j] = a[j][i / 4][i % 4];
        for (int i = 0; i < N; ++i)
        {
            s.B()[i] = b[i / 4][i % 4];
            s.C()[i] = c[i];
        }
        s.D() = d;
    }

    void add (const NetworkKernel& increments) noexcept
    {
        for (int j = 0; j < N; ++j)
            for (int v = 0; v < vectors; ++v)
                a[j][v] += increments.a[j][v];
        for (int v = 0; v < vectors; ++v)
            b[v] += increments.b[v];
        for (int i = 0; i < N; ++i)
            c[i] += increments.c[i];
        d += increments.d;
    }

    static States toStates (const IntArray<double, N>& x) noexcept
    {
        double padded[vectorCount * 4] = {};
        for (int i = 0; i < N; ++i)
            padded[i] = x[i];
        States s;
        for (int v = 0; v < vectors; ++v)
            s.v[v] = load4 (padded + 4 * v);
        return s;
    }

    static void fromStates (const States& s, IntArray<double, N>& x) noexcept
    {
        for (int i = 0; i < N; ++i)
            x[i] = s.v[i / 4][i % 4];
    }

    // One input sample: the output, and the states advanced (magnitudes below 1e-30 flushed to 0).
    [[gnu::always_inline]] double run (double u, States& x) const noexcept
    {
        double y = d * u;
        for (int i = 0; i < N; ++i)
            y += c[i] * x.v[i / 4][i % 4];

        Vec4 next[vectorCount];
        for (int v = 0; v < vectors; ++v)
            next[v] = b[v] * u;
        for (int j = 0; j < N; ++j)
        {
            const double xj = x.v[j / 4][j % 4];
            for (int v = 0; v < vectors; ++v)
                next[v] += a[j][v] * xj;
        }
        for (int v = 0; v < vectors; ++v)
            x.v[v] = flushTiny (next[v]);
        return y;
    }

private:
    // |s| < 1e-30 becomes +0 (a NaN stays), as in StateSpaceDesign::run; by bit masks, so that it
    // compiles alike everywhere.
    static Vec4 flushTiny (Vec4 s) noexcept
    {
        constexpr long long m = 0x7fffffffffffffffLL;
        const Bits4 magnitudeBits { m, m, m, m };
        const Bits4 bits = (Bits4) s;
        const Vec4 magnitude = (Vec4) (bits & magnitudeBits);
        const Vec4 limit { 1e-30, 1e-30, 1e-30, 1e-30 };
        const Bits4 tiny = (Bits4) (magnitude < limit);
        return (Vec4) (bits & ~tiny);
    }
};

// What a stage's sample loop holds in locals between two control ticks: the design, its
// per-sample increments while it glides, and the states.
template <int N>
struct KernelRun
{
    NetworkKernel<N> network, increments;
    typename NetworkKernel<N>::States states;

    // The increments are read only while the design glides.
    [[gnu::always_inline]] void begin (const StateSpaceDesign<N>& current, const StateSpaceDesign<N>& increment,
                                       bool gliding, const IntArray<double, N>& state) noexcept
    {
        network.load (current);
        if (gliding)
            increments.load (increment);
        states = NetworkKernel<N>::toStates (state);
    }

    // Stores the states, and the design where the run moved it.
    [[gnu::always_inline]] void end (StateSpaceDesign<N>& current, bool gliding, IntArray<double, N>& state) const noexcept
    {
        if (gliding)
            network.store (current);
        NetworkKernel<N>::fromStates (states, state);
    }
};

} // namespace korvel
