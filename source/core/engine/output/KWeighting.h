/*
 * Turns a sample rate into two sets of biquad coefficients and runs samples through them in
 * series, shelf first. The coefficients are fixed once designed and can serve several signals, but
 * the filter memory sits in a separate State, so each signal needs its own.
 */
#pragma once

#include "dsp/Biquad.h"

#include <cmath>

namespace korvel
{

// The loudness weighting (a high shelf followed by a high-pass) for any sample rate.
struct KWeighting
{
    Biquad shelf, highPass;

    struct State
    {
        BiquadState shelf, highPass;
    };

    static KWeighting design (double fs) noexcept
    {
        KWeighting k;
        {
            const double vh = std::pow (10.0, 0.19999219269866736);
            const double vb = std::pow (vh, 0.4996667741545416);
            // K carries the sample rate into this section: at 48000 Hz it is tan (0.1101), about
            // 0.1105. fs must be positive.
            const double K = std::tan (5284.078578647628 / fs);
            const double Q = 0.7071752369554196;
            const double a0 = 1.0 + K / Q + K * K;
            k.shelf = { (vh + vb * K / Q + K * K) / a0, 2.0 * (K * K - vh) / a0, (vh - vb * K / Q + K * K) / a0,
                        2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0 };
        }
        {
            const double K = std::tan (119.8061151453059 / fs);
            const double Q = 0.5003270373238773;
            const double a0 = 1.0 + K / Q + K * K;
            // The numerator sums to 1 - 2 + 1 = 0, so a constant offset in the signal adds no
            // lasting energy.
            k.highPass = { 1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0 };
        }
        return k;
    }

    double process (double x, State& s) const noexcept { return s.highPass.process (highPass, s.shelf.process (shelf, x)); }
};

} // namespace korvel
