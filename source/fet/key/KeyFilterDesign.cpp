/*
 * Computes filter coefficients for the key path from frequency, gain and Q, and evaluates the
 * response of a finished section. The designs limit the frequency through designHz() and return
 * sections scaled to a0 = 1, the form keyBiquadMagnitude() assumes. Nothing is stored between
 * calls, so a design can be repeated whenever a parameter moves.
 */
#include "fet/key/KeyFilterDesign.h"
#include "dsp/BiquadDesign.h"
#include "dsp/MathConstants.h"

#include <cmath>

namespace korvel
{

namespace
{

double designHz (double f, double fs) noexcept
{
    // The upper limit stays below half the sample rate, where the tangent in the first-order
    // low-pass would run off to infinity. At 48 kHz it is 23520 Hz.
    f = f > 5.0 ? f : 5.0;
    return f < 0.49 * fs ? f : 0.49 * fs;
}

double omega (double f, double fs) noexcept { return 2.0 * pi * designHz (f, fs) / fs; }

Biquad normalise (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    const double n = 1.0 / a0;
    return { b0 * n, b1 * n, b2 * n, a1 * n, a2 * n };
}

} // namespace

Biquad designKeyLowPass (double f, double q, double fs) noexcept
{
    // q must be above zero because it divides here, as in the high-pass and the bell. The
    // numerator and denominator sums are both 2(1 - c), giving a gain of 1 at 0 Hz.
    const double w = omega (f, fs), c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalise ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

Biquad designKeyHighPass (double f, double q, double fs) noexcept
{
    const double w = omega (f, fs);
    return highPassBiquad (w, std::sin (w) / (2.0 * q));
}

Biquad designKeyFirstOrderLowPass (double f, double fs) noexcept
{
    // At a quarter of the sample rate e is 1, so b0 and b1 are 0.5 and a1 is 0: the average of two
    // neighbouring samples.
    const double e = std::tan (pi * designHz (f, fs) / fs);
    return { e / (1.0 + e), e / (1.0 + e), 0.0, (e - 1.0) / (e + 1.0), 0.0 };
}

Biquad designKeyFirstOrderHighPass (double f, double fs) noexcept
{
    return firstOrderHighPass (designHz (f, fs), fs);
}

Biquad designKeyBell (double f, double gainDb, double q, double fs) noexcept
{
    // The divisor is 40 because the gain at the centre is a squared, from alpha * a over alpha /
    // a. For 6 dB, a is about 1.41 and the peak about 2. At 0 dB both polynomials are equal and
    // the section passes its input unchanged.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = omega (f, fs), c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    return normalise (1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

Biquad designKeyLowShelf (double f, double gainDb, double fs) noexcept
{
    // The gain is a squared at 0 Hz and 1 at half the sample rate.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = omega (f, fs), c = std::cos (w);
    const double t = std::sqrt (2.0 * a) * std::sin (w); // 2 sqrt(A) alpha at shelf slope 1
    return normalise (a * ((a + 1.0) - (a - 1.0) * c + t),
                      2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                      a * ((a + 1.0) - (a - 1.0) * c - t),
                      (a + 1.0) + (a - 1.0) * c + t,
                      -2.0 * ((a - 1.0) + (a + 1.0) * c),
                      (a + 1.0) + (a - 1.0) * c - t);
}

Biquad designKeyHighShelf (double f, double gainDb, double fs) noexcept
{
    // Mirrors the low shelf by flipping the sign of the cosine terms, so the full gain sits at the
    // top and 0 Hz stays at 1.
    const double a = std::pow (10.0, gainDb / 40.0);
    const double w = omega (f, fs), c = std::cos (w);
    const double t = std::sqrt (2.0 * a) * std::sin (w);
    return normalise (a * ((a + 1.0) + (a - 1.0) * c + t),
                      -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                      a * ((a + 1.0) + (a - 1.0) * c - t),
                      (a + 1.0) - (a - 1.0) * c + t,
                      2.0 * ((a - 1.0) - (a + 1.0) * c),
                      (a + 1.0) - (a - 1.0) * c - t);
}

double keyBiquadMagnitude (const Biquad& k, double f, double fs) noexcept
{
    // Evaluates the section on the unit circle as real and imaginary parts. The frequency is used
    // as given, without the limits of the designs. At 0 Hz this reduces to the sum of the b values
    // over 1 + a1 + a2.
    const double w = 2.0 * pi * f / fs;
    const double c1 = std::cos (w), s1 = std::sin (w);
    const double c2 = std::cos (2.0 * w), s2 = std::sin (2.0 * w);
    const double nr = k.b0 + k.b1 * c1 + k.b2 * c2, ni = -(k.b1 * s1 + k.b2 * s2);
    const double dr = 1.0 + k.a1 * c1 + k.a2 * c2, di = -(k.a1 * s1 + k.a2 * s2);
    return std::sqrt ((nr * nr + ni * ni) / (dr * dr + di * di));
}

} // namespace korvel
