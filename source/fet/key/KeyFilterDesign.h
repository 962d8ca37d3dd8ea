#pragma once

#include "dsp/Biquad.h"

namespace korvel
{

// Designs at sample rate fs; f is raised to 5 Hz and capped at 0.49 fs.
Biquad designKeyLowPass (double f, double q, double fs) noexcept;
Biquad designKeyHighPass (double f, double q, double fs) noexcept;
Biquad designKeyFirstOrderLowPass (double f, double fs) noexcept;
Biquad designKeyFirstOrderHighPass (double f, double fs) noexcept;
Biquad designKeyBell (double f, double gainDb, double q, double fs) noexcept;
Biquad designKeyLowShelf (double f, double gainDb, double fs) noexcept;
Biquad designKeyHighShelf (double f, double gainDb, double fs) noexcept;

// |H| of a section at frequency f.
double keyBiquadMagnitude (const Biquad& c, double f, double fs) noexcept;

} // namespace korvel
