#include "fet/FetFilters.h"

#include <cmath>

namespace korvel
{

Biquad designFetHighPass (double w, double alphaDivisor) noexcept
{
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / alphaDivisor;
    const double n = 1.0 + alpha;
    Biquad c;
    c.b0 = (1.0 + cw) / 2.0 / n;
    c.b1 = -(1.0 + cw) / n;
    c.b2 = c.b0;
    c.a1 = -2.0 * cw / n;
    c.a2 = (1.0 - alpha) / n;
    return c;
}

FetOnePole FetOnePole::highPass (double fc, double fs) noexcept
{
    const double k = 1.0 / std::tan (3.14159265358979323846 * fc / fs);
    FetOnePole c;
    c.b0 = k / (k + 1.0);
    c.b1 = -k / (k + 1.0);
    c.a1 = (1.0 - k) / (k + 1.0);
    return c;
}

} // namespace korvel
