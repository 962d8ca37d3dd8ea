#pragma once

// Branch-free exp and log in double precision (within a few ulp) written so that loops calling
// them vectorise: range reduction by bit manipulation instead of library calls. Per-sample models
// use them in place of the library's exp, log and pow.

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
