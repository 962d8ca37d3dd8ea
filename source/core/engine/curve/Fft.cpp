/*
 * Provides a radix-2 transform for power-of-two sizes: samples are reordered first, then combined
 * in passes of doubling span.
 */
#include "core/engine/curve/Fft.h"

#include "dsp/MathConstants.h"

#include <cmath>
#include <utility>

namespace korvel::fft
{

std::vector<std::complex<float>> makeTwiddles (int n)
{
    std::vector<std::complex<float>> w ((size_t) (n / 2));
    for (int i = 0; i < n / 2; ++i)
    {
        const float angle = -2.0f * (float) pi * (float) i / (float) n;
        w[(size_t) i] = { std::cos (angle), std::sin (angle) };
    }
    return w;
}

void fftInPlace (std::vector<std::complex<float>>& data, const std::vector<std::complex<float>>& twiddles)
{
    const size_t n = data.size();
    if (n < 2)
        return;

    // Puts samples in bit-reversed order, with j counting up from the top bit: for n = 8, index 1
    // swaps with 4 and 3 with 6. Testing i < j swaps a pair once, not back again.
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }

    for (size_t span = 2; span <= n; span <<= 1)
    {
        const size_t half = span / 2;
        // One table serves all passes: with n = 8 and span 4, the stride of 2 picks twiddles 0 and
        // 2.
        const size_t stride = n / span;
        for (size_t e = 0; e < n; e += span)
        {
            for (size_t i = 0; i < half; ++i)
            {
                const auto a = data[e + i];
                const auto b = twiddles[i * stride] * data[e + i + half];
                data[e + i] = a + b;
                data[e + i + half] = a - b;
            }
        }
    }
}

} // namespace korvel::fft
