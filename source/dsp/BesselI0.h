#pragma once

namespace korvel
{

// Modified Bessel function of the first kind, order 0: the sum of ((x/2)^k / k!)^2 for k = 0..39,
// ample for the Kaiser window parameters used here (x below 25).
inline double besselI0 (double x) noexcept
{
    double sum = 0.0, term = 1.0; // term = (x/2)^k / k!
    for (int k = 0; k < 40; ++k)
    {
        if (k > 0)
            term *= (x * 0.5) / k;
        sum += term * term;
    }
    return sum;
}

} // namespace korvel
