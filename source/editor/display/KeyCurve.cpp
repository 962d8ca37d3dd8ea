/*
 * Samples the key equaliser's response once per curve point, in the point order by which the dots
 * later look up their height.
 */
#include "editor/display/KeyCurve.h"

#include "core/engine/curve/ResponseCurve.h"
#include "fet/key/KeyPath.h"

#include <algorithm>

namespace korvel
{

std::vector<float> computeKeyCurve (const FetKeySettings& settings, double sampleRate)
{
    // A rate of 0 also becomes 8000.
    const double fs = std::max (sampleRate, 8000.0);
    std::vector<float> curve ((size_t) curvePointCount);
    for (int i = 0; i < curvePointCount; ++i)
        curve[(size_t) i] = (float) keyResponseDb (settings, curvePointFrequency (i), fs);
    return curve;
}

} // namespace korvel
