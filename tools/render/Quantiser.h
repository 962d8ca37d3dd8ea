#pragma once

#include <cmath>
#include <cstdint>

namespace korvel::render
{

// Triangular (TPDF) dither of +-1 LSB peak: the difference of two uniform draws. A fixed seed,
// so that rendering the same file twice gives the same bytes.
class TpdfDither
{
public:
    explicit TpdfDither (uint64_t seed = 0x6b6f7276656c2d31ull) noexcept
        : state (seed)
    {}

    // In LSB; both draws come from the halves of one 64-bit number.
    double next() noexcept
    {
        const uint64_t bits = advance();
        return (double) (bits >> 32) * 0x1.0p-32 - (double) (bits & 0xffffffffu) * 0x1.0p-32;
    }

private:
    // xorshift64*: plenty for dither, and its sequence is the same everywhere.
    uint64_t advance() noexcept
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545f4914f6cdd1dull;
    }

    uint64_t state;
};

// Half away from zero; lrint would be a library call here.
inline int32_t roundedToInt (double v) noexcept { return (int32_t) (v + (v < 0.0 ? -0.5 : 0.5)); }

// Full scale is 1.0, as the processor's floats; out-of-range values clip instead of wrapping and
// a non-finite one is silence.
inline int16_t quantiseTo16 (float sample, TpdfDither& dither) noexcept
{
    const double scaled = (double) sample * 32768.0 + dither.next();
    if (! (scaled < 32767.0))
        return scaled >= 32767.0 ? (int16_t) 32767 : (int16_t) 0;
    if (! (scaled > -32768.0))
        return (int16_t) -32768;
    return (int16_t) roundedToInt (scaled);
}

// 24-bit rounding, left-aligned in 32 bits as libsndfile takes integers for any width.
inline int32_t quantiseTo24 (float sample) noexcept
{
    const double scaled = (double) sample * 8388608.0;
    if (! (scaled < 8388607.0))
        return scaled >= 8388607.0 ? 8388607 * 256 : 0;
    if (! (scaled > -8388608.0))
        return -8388608 * 256;
    return roundedToInt (scaled) * 256;
}

} // namespace korvel::render
