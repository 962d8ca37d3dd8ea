#pragma once

// exp(S) of a small square matrix by a Taylor series, then squared a number of times: the zero-order
// hold's matrix exponential by scaling and squaring, with the scaling left to the caller. Compiled
// for wide vectors where the machine has them; a design computes one per control tick.

namespace korvel
{

struct TaylorExponential
{
    static constexpr int maxSize = 9;

    // scaled: size x size, column-major, size 1..maxSize. Writes exp(scaled)^(2^squarings) to out:
    // I + sum_{k=1..terms} scaled^k / k!, each term made from the previous one as term * scaled / k,
    // then squared `squarings` times. Returns false (out untouched) for an unsupported size.
    static bool compute (int size, const double* scaled, int terms, int squarings, double* out) noexcept;
};

} // namespace korvel
