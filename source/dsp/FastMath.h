#pragma once

// Branch-free exp and log in double precision (within a few ulp) written so that loops calling
// them vectorise: range reduction by bit manipulation instead of library calls. Per-sample models
// use them in place of the library's exp, log and pow.

#include <algorithm>
#include <cstdint>
#include <cstring>

// Hot loops are compiled twice, for x86-64-v3 (AVX2, FMA) and the baseline, and picked at load
// time (with GCC; clang does not export the clones' plain names); elsewhere they are compiled once.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
    #define KORVEL_VECTOR_CLONES __attribute__ ((target_clones ("arch=x86-64-v3", "default")))
#else
    #define KORVEL_VECTOR_CLONES
#endif

namespace korvel::fastmath
{

inline double bitsToDouble (uint64_t b) noexcept
{
    double d;
    std::memcpy (&d, &b, sizeof d);
    return d;
}

inline uint64_t doubleToBits (double d) noexcept
{
    uint64_t b;
    std::memcpy (&b, &d, sizeof b);
    return b;
}

// Clamp whose bounds are tied to x: with constant bounds the compiler may split the clamped cases
// off as constant-folded branches, which keeps a loop from vectorising.
inline double clamp (double x, double lowest, double highest) noexcept
{
    const double tie = 0.0 * x;
    const double lo = lowest + tie;
    const double hi = highest + tie;
    x = x < lo ? lo : x;
    return x > hi ? hi : x;
}

// e^x for x <= 709; below -708 the result is e^-708.
inline double exp (double x) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2Hi = 0.6931471803691238; // 31 significant bits: k * ln2Hi is exact
    constexpr double ln2Lo = 1.9082149292705877e-10;
    constexpr double shifter = 6755399441055744.0; // 1.5 * 2^52: rounds to an integer in the low bits
    // The bound depends on x only so that the compiler does not split off the clamped case as a
    // constant-folded branch, which would keep the loop from vectorising.
    const double lowest = -708.0 + 0.0 * x;
    x = x < lowest ? lowest : x;
    const double kd = x * log2e + shifter;
    const double k = kd - shifter;
    const double r = (x - k * ln2Hi) - k * ln2Lo; // |r| <= ln2 / 2
    // Taylor series to degree 13 (truncation below 5e-18 for |r| <= ln2 / 2), as even and odd
    // halves in r^2 so that two short dependency chains run side by side.
    const double r2 = r * r;
    double even = 1.0 / 479001600.0;
    even = even * r2 + 1.0 / 3628800.0;
    even = even * r2 + 1.0 / 40320.0;
    even = even * r2 + 1.0 / 720.0;
    even = even * r2 + 1.0 / 24.0;
    even = even * r2 + 0.5;
    even = even * r2 + 1.0;
    double odd = 1.0 / 6227020800.0;
    odd = odd * r2 + 1.0 / 39916800.0;
    odd = odd * r2 + 1.0 / 362880.0;
    odd = odd * r2 + 1.0 / 5040.0;
    odd = odd * r2 + 1.0 / 120.0;
    odd = odd * r2 + 1.0 / 6.0;
    odd = odd * r2 + 1.0;
    const double p = even + r * odd;
    // 2^k from the integer held in the shifter's low mantissa bits.
    const uint64_t exponentBits = doubleToBits (kd) - doubleToBits (shifter);
    const double scale = bitsToDouble ((exponentBits + 1023u) << 52);
    return p * scale;
}

// exp() with about half its dependent steps, for recursions that wait on every call (exp() above
// vectorises better). A table of 2^(j/32) leaves a remainder small enough for a degree-6
// polynomial evaluated in pairs (Estrin), and the low part of the range reduction is applied as a
// factor that is ready before the polynomial. Valid for x <= 709; below -708 the result is e^-708.
inline double shortChainExp (double x) noexcept
{
    // clang-format off
    static constexpr double twoToJ32[32] = {
        0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
        0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
        0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
        0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
        0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
        0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
        0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
        0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
    };
    // clang-format on
    constexpr double stepsPerNeper = 46.16624130844683;      // 32 / ln 2
    constexpr double stepHi = 0.6931471803691238 / 32.0;     // 31 significant bits: k * stepHi is exact
    constexpr double stepLo = 1.9082149292705877e-10 / 32.0; // ln 2 / 32 - stepHi
    constexpr double shifter = 6755399441055744.0;           // 1.5 * 2^52: rounds to an integer in the low bits
    x = std::max (x, -708.0);
    const double kd = x * stepsPerNeper + shifter;
    const double k = kd - shifter;
    const double r = x - k * stepHi; // |r| <= ln 2 / 64
    // e^-(k stepLo), |k stepLo| < 2e-7: two terms of the series are exact to double precision.
    const double t = k * stepLo;
    const double low = 1.0 - t + 0.5 * t * t;
    const auto steps = (int64_t) (doubleToBits (kd) - doubleToBits (shifter));
    const uint64_t octave = (uint64_t) (steps >> 5) << 52;
    const double scale = bitsToDouble (doubleToBits (twoToJ32[steps & 31]) + octave) * low;
    // Taylor series to degree 6 (truncation below 4e-18 for |r| <= ln 2 / 64).
    const double r2 = r * r;
    const double r4 = r2 * r2;
    const double lowPair = (1.0 + r) + (0.5 + r * (1.0 / 6.0)) * r2;
    const double highPair = (1.0 / 24.0 + r * (1.0 / 120.0)) + (1.0 / 720.0) * r2;
    return (lowPair + highPair * r4) * scale;
}

// Natural logarithm for positive normal x.
inline double log (double x) noexcept
{
    constexpr double ln2Hi = 0.6931471803691238;
    constexpr double ln2Lo = 1.9082149292705877e-10;
    // Offsetting the bits moves the exponent step to sqrt(1/2), so that the mantissa lands in
    // [sqrt(1/2), sqrt(2)) without a comparison.
    constexpr uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdu;
    const uint64_t bits = doubleToBits (x) + (0x3ff0000000000000u - sqrtHalfBits);
    // Exponent as a double through the 2^52 trick (no integer conversion instruction needed).
    constexpr double twoTo52 = 4503599627370496.0;
    const double k = bitsToDouble ((bits >> 52) | doubleToBits (twoTo52)) - (twoTo52 + 1023.0);
    const double m = bitsToDouble ((bits & 0x000fffffffffffffu) + sqrtHalfBits);
    // log m = 2 atanh(s), s = f / (2 + f): |s| <= 0.1716, odd series to s^23.
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    const double s4 = s2 * s2;
    double qa = 2.0 / 23.0;
    qa = qa * s4 + 2.0 / 19.0;
    qa = qa * s4 + 2.0 / 15.0;
    qa = qa * s4 + 2.0 / 11.0;
    qa = qa * s4 + 2.0 / 7.0;
    qa = qa * s4 + 2.0 / 3.0;
    double qb = 2.0 / 21.0;
    qb = qb * s4 + 2.0 / 17.0;
    qb = qb * s4 + 2.0 / 13.0;
    qb = qb * s4 + 2.0 / 9.0;
    qb = qb * s4 + 2.0 / 5.0;
    const double q = qa + s2 * qb;
    // f - s f = 2 s exactly in real arithmetic; written this way the leading term keeps f's bits.
    const double hfsq = 0.5 * f * f;
    const double logm = f - (hfsq - s * (hfsq + s2 * q));
    return k * ln2Hi + (logm + k * ln2Lo);
}

// x^y for positive normal x, as exp(y ln x): the relative error grows with |y ln x| times the
// rounding of the logarithm, about 1e-14 for the exponents the models use.
inline double pow (double x, double y) noexcept
{
    return exp (y * log (x));
}

// log(1 + v) for v >= 0, accurate also for tiny v.
inline double log1p (double v) noexcept
{
    const double u = 1.0 + v;
    return log (u) + (v - (u - 1.0)) / u;
}

} // namespace korvel::fastmath
