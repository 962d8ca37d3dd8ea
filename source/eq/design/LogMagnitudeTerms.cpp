#include "eq/design/LogMagnitudeTerms.h"

#include "dsp/DotProduct.h"
#include "dsp/FastMath.h"
#include "dsp/Vec4.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

namespace korvel
{

KORVEL_VECTOR_CLONES
void LogMagnitudeTerms::logs (const double* x, int count, double* out) noexcept
{
    // The fast form on every value (the clamp keeps it defined), then the rare others redone.
    constexpr double smallest = std::numeric_limits<double>::min();
    constexpr double largest = std::numeric_limits<double>::max();
    for (int k = 0; k < count; ++k)
        out[k] = fastmath::log (fastmath::clamp (x[k], smallest, largest));
    for (int k = 0; k < count; ++k)
        if (! (x[k] >= smallest && x[k] <= largest))
            out[k] = std::log (x[k]);
}

namespace
{
// The four partial sums of a dot product, as dotProduct adds them up, then its tail.
[[gnu::always_inline]] inline double finishDot (Vec4 partial, const double* a, const double* b, int from, int count) noexcept
{
    double sum = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    for (int i = from; i < count; ++i)
        sum += a[i] * b[i];
    return sum;
}

// Every product with column J (the later columns and the residuals) in one sweep over the rows,
// so that column J is read once instead of once per product. Each product keeps dotProduct's four
// partial sums, added in its order, so the sums are the same bits.
template <int Cols, int J>
[[gnu::always_inline]] inline void accumulateColumn (const double* jacobian, int stride, int rows,
                                                     const double* residuals, double* normal, double* gradient) noexcept
{
    constexpr int n = Cols - J;
    const double* column = jacobian + J * stride;
    Vec4 partial[(std::size_t) n + 1] = {};
    int k = 0;
    for (; k + 4 <= rows; k += 4)
    {
        const Vec4 c = load4 (column + k);
        partial[n] += c * load4 (residuals + k);
        for (int i = 0; i < n; ++i)
            partial[i] += load4 (jacobian + (J + i) * stride + k) * c;
    }
    gradient[J] += finishDot (partial[n], column, residuals, k, rows);
    for (int i = 0; i < n; ++i)
    {
        const double sum = finishDot (partial[i], jacobian + (J + i) * stride, column, k, rows);
        normal[J * Cols + J + i] += sum;
        if (i != 0)
            normal[(J + i) * Cols + J] += sum;
    }
}

template <int Cols, int... J>
[[gnu::always_inline]] inline void accumulateColumns (std::integer_sequence<int, J...>, const double* jacobian,
                                                      int stride, int rows, const double* residuals, double* normal,
                                                      double* gradient) noexcept
{
    (accumulateColumn<Cols, J> (jacobian, stride, rows, residuals, normal, gradient), ...);
}

template <int Cols>
[[gnu::always_inline]] inline void accumulateFixed (const double* jacobian, int stride, int rows,
                                                    const double* residuals, double* normal, double* gradient) noexcept
{
    accumulateColumns<Cols> (std::make_integer_sequence<int, Cols> {}, jacobian, stride, rows, residuals, normal,
                             gradient);
}
} // namespace

KORVEL_VECTOR_CLONES
void LogMagnitudeTerms::accumulate (const double* jacobian, int stride, int rows, int cols, const double* residuals,
                                    double* normal, double* gradient) noexcept
{
    // The refined stages' unknown counts (states + direct term).
    switch (cols)
    {
        case 7: accumulateFixed<7> (jacobian, stride, rows, residuals, normal, gradient); return;
        case 9: accumulateFixed<9> (jacobian, stride, rows, residuals, normal, gradient); return;
        default: break;
    }
    for (int j = 0; j < cols; ++j)
    {
        const double* column = jacobian + j * stride;
        gradient[j] += dotProduct (column, residuals, rows);
        for (int i = j; i < cols; ++i)
        {
            const double sum = dotProduct (jacobian + i * stride, column, rows);
            normal[j * cols + i] += sum;
            if (i != j)
                normal[i * cols + j] += sum;
        }
    }
}

} // namespace korvel
