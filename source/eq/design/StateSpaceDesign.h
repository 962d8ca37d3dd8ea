#pragma once

// Shared state-space types of the equaliser stages:
//  - ContinuousModel<N>: the physical equations of a passive network,
//        X_i * dx_i/dt = sum_j P[i][j] * x_j + p_i * u,   y = sum_i q_i * x_i + d * u,
//    x_i being capacitor voltages and inductor currents, X_i their capacitance or inductance.
//  - StateSpaceDesign<N>: the digital filter a StateSpaceDesigner makes from such a model, stored as
//    one contiguous coefficient block (A row-major, B, C, D) so that two designs can be interpolated
//    coefficient by coefficient between control ticks.

#include "dsp/IntArray.h"

#include <cmath>

namespace korvel
{

template <int N>
struct ContinuousModel
{
    static constexpr int stateCount = N;

    IntArray<double, N> element {}; // X_i, each must be positive and finite
    IntArray<double, N * N> P {};   // row-major
    IntArray<double, N> p {};
    IntArray<double, N> q {};
    double d = 0.0;
    // States taken out of the model after energy normalisation (their rows and columns of A',
    // their B' and C' entries become 0), e.g. the unused half of a ladder.
    IntArray<bool, N> removed {};
};

template <int N>
struct StateSpaceDesign
{
    static constexpr int stateCount = N;
    static constexpr int coefficientCount = N * N + 2 * N + 1;

    IntArray<double, coefficientCount> coeffs {};

    double* A() noexcept { return coeffs.data(); }
    double* B() noexcept { return coeffs.data() + N * N; }
    double* C() noexcept { return coeffs.data() + N * N + N; }
    double& D() noexcept { return coeffs[coefficientCount - 1]; }
    const double* A() const noexcept { return coeffs.data(); }
    const double* B() const noexcept { return coeffs.data() + N * N; }
    const double* C() const noexcept { return coeffs.data() + N * N + N; }
    double D() const noexcept { return coeffs[coefficientCount - 1]; }

    // All coefficients 0 except the direct term.
    void setDirect (double gain) noexcept
    {
        coeffs.fill (0.0);
        coeffs[coefficientCount - 1] = gain;
    }

    // One input sample through the filter; x holds the N states of one channel.
    double run (double u, IntArray<double, N>& x) const noexcept
    {
        const double* a = A();
        const double* b = B();
        const double* c = C();
        double y = D() * u;
        for (int i = 0; i < N; ++i)
            y += c[i] * x[i];

        IntArray<double, N> next;
        for (int i = 0; i < N; ++i)
        {
            double s = b[i] * u;
            for (int j = 0; j < N; ++j)
                s += a[i * N + j] * x[j];
            next[i] = std::abs (s) < 1e-30 ? 0.0 : s;
        }
        x = next;
        return y;
    }

    // increments = (target - current) / steps, for per-sample interpolation toward target.
    static void stepTowards (const StateSpaceDesign& current, const StateSpaceDesign& target, double steps,
                             StateSpaceDesign& increments) noexcept
    {
        const double inv = 1.0 / steps;
        for (int i = 0; i < coefficientCount; ++i)
            increments.coeffs[i] = (target.coeffs[i] - current.coeffs[i]) * inv;
    }

    void add (const StateSpaceDesign& increments) noexcept
    {
        for (int i = 0; i < coefficientCount; ++i)
            coeffs[i] += increments.coeffs[i];
    }

    bool allFinite() const noexcept
    {
        for (double v : coeffs)
            if (! std::isfinite (v))
                return false;
        return true;
    }
};

} // namespace korvel
