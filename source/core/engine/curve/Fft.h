#pragma once

#include <complex>
#include <vector>

namespace korvel::fft
{

// Twiddles w_i = exp(-j 2 pi i / n) for i < n / 2, in float; n is a power of two.
std::vector<std::complex<float>> makeTwiddles (int n);

// Unscaled forward transform in place: X[k] = sum x[n] exp(-j 2 pi k n / N), radix 2.
// `twiddles` comes from makeTwiddles (data.size()).
void fftInPlace (std::vector<std::complex<float>>& data, const std::vector<std::complex<float>>& twiddles);

} // namespace korvel::fft
