#pragma once

namespace korvel
{

// Normalised second-order section (a0 = 1); first-order sections leave b2 = a2 = 0.
struct KeyBiquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

// Transposed direct form II state of one section.
struct KeyBiquadState
{
    double s1 = 0.0, s2 = 0.0;
};

inline double processKeyBiquad (const KeyBiquad& c, KeyBiquadState& s, double x) noexcept
{
    const double y = c.b0 * x + s.s1;
    s.s1 = c.b1 * x - c.a1 * y + s.s2;
    s.s2 = c.b2 * x - c.a2 * y;
    return y;
}

// Designs at sample rate fs; f is raised to 5 Hz and capped at 0.49 fs.
KeyBiquad designKeyLowPass (double f, double q, double fs) noexcept;
KeyBiquad designKeyHighPass (double f, double q, double fs) noexcept;
KeyBiquad designKeyFirstOrderLowPass (double f, double fs) noexcept;
KeyBiquad designKeyFirstOrderHighPass (double f, double fs) noexcept;
KeyBiquad designKeyBell (double f, double gainDb, double q, double fs) noexcept;
KeyBiquad designKeyLowShelf (double f, double gainDb, double fs) noexcept;
KeyBiquad designKeyHighShelf (double f, double gainDb, double fs) noexcept;

// |H| of a section at frequency f.
double keyBiquadMagnitude (const KeyBiquad& c, double f, double fs) noexcept;

} // namespace korvel
