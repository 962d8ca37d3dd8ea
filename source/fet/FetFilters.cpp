/*
 * Wraps the shared high-pass designs for this model: a biquad with a chosen alpha divisor, and a
 * first-order section reduced to three coefficients.
 */
#include "fet/FetFilters.h"

#include "dsp/BiquadDesign.h"

#include <cmath>

namespace korvel
{

Biquad designFetHighPass (double w, double alphaDivisor) noexcept
{
    return highPassBiquad (w, std::sin (w) / alphaDivisor);
}

FetOnePole FetOnePole::highPass (double fc, double fs) noexcept
{
    const auto design = firstOrderHighPass (fc, fs);
    FetOnePole c;
    c.b0 = design.b0;
    c.b1 = design.b1;
    c.a1 = design.a1;
    return c;
}

} // namespace korvel
