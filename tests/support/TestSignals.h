#pragma once
// Test signals and their measurement, shared by the test programs.

#include "dsp/MathConstants.h"

#include <cmath>
#include <vector>

namespace korvel::test
{

// `length` samples of a sine, starting at sample `start` of its own time line.
inline std::vector<float> sine (int length, double amplitude, double hz, double fs, int start = 0)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * hz * (i + start) / fs));
    return x;
}

// Amplitude of the `hz` component of x[from, from + count), by quadrature demodulation (exact
// over whole periods).
inline double amplitudeAt (const std::vector<float>& x, int from, int count, double hz, double fs)
{
    double s = 0.0, c = 0.0;
    for (int i = from; i < from + count; ++i)
    {
        s += x[(size_t) i] * std::sin (2.0 * pi * hz * i / fs);
        c += x[(size_t) i] * std::cos (2.0 * pi * hz * i / fs);
    }
    return 2.0 * std::hypot (s, c) / count;
}

} // namespace korvel::test
