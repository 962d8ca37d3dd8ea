#pragma once

// The per-grid-point loops of a design's fit, over responses held as separate real and imaginary
// arrays (structure of arrays) so that each loop runs along the grid in whole vectors (compiled for
// wide vectors where the machine has them). State responses are state-major: state i of grid point
// k at [i * stride + k].

namespace korvel
{

struct ComplexArrays
{
    double* re;
    double* im;
};

struct ConstComplexArrays
{
    const double* re;
    const double* im;
};

struct FitKernels
{
    // out_k = (sum_i c_i v_k,i + direct) / magnitude_k + start_k (start may be null: then 0).
    static void combine (ConstComplexArrays states, int stride, int stateCount, const double* c, double direct,
                         const double* magnitude, ConstComplexArrays start, int count, ComplexArrays out) noexcept;

    // |z_k|^2.
    static void squaredSizes (ConstComplexArrays z, int count, double* out) noexcept;

    // target_k = fit_k / |fit_k| wherever |fit_k| exceeds floor. |fit_k| is the root of the
    // squared size, or the library's overflow-safe form where that square over- or underflows.
    static void updatePhases (ConstComplexArrays fit, double floor, int count, ComplexArrays target) noexcept;

    // out_k = weight_k (target_k - start_k); out apart from the inputs.
    static void weightedDifference (const double* weight, ConstComplexArrays target, ConstComplexArrays start,
                                    int count, ComplexArrays out) noexcept;

    // Column i of the fit matrix: its real-part rows, then its imaginary-part rows,
    // v_k,i * rowScale_k / stateScale.
    static void scaledColumn (ConstComplexArrays state, const double* rowScale, double stateScale, int count,
                              double* realRows, double* imagRows) noexcept;

    // Jacobian column of the log magnitude for state i:
    // rowScale_k (Re F_k Re v_k,i + Im F_k Im v_k,i) / stateScale.
    static void logMagnitudeColumn (ConstComplexArrays fit, ConstComplexArrays state, const double* rowScale,
                                    double stateScale, int count, double* out) noexcept;

    // The largest |v_k|^2.
    static double largestSquaredSize (ConstComplexArrays v, int count) noexcept;
};

} // namespace korvel
