#include "eq/mid/MidGlide.h"

#include "dsp/SteppedTables.h"
#include "dsp/TableInterpolation.h"
#include "eq/mid/MidTables.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
using Table = std::array<double, 11>;

// Exponential curves from 0 at position 0 to 1 at position 10. The taper constants must not be
// zero, which would divide 0 by 0.
struct GlideTapers
{
    Table low {}, high {};
    GlideTapers()
    {
        for (int k = 0; k <= 10; ++k)
        {
            low[(size_t) k] = std::expm1 (mid::lowGlideTaper * k) / std::expm1 (10.0 * mid::lowGlideTaper);
            high[(size_t) k] = std::expm1 (mid::highGlideTaper * k) / std::expm1 (10.0 * mid::highGlideTaper);
        }
    }
};

const GlideTapers& glideTapers()
{
    static const GlideTapers tapers;
    return tapers;
}

// Inverse of linear interpolation in a rising table: a taper halfway between t[3] and t[4] gives
// 3.5. A NaN fails the first test and gives 0.
double positionOf (const Table& t, double taper) noexcept
{
    if (! (taper > t.front()))
        return 0.0;
    if (taper >= t.back())
        return 10.0;
    // Stopping at 9 keeps t[i + 1] inside the table. With the ends handled above, t[i] <= taper <
    // t[i + 1], so the divisor is positive.
    size_t i = 0;
    while (i < 9 && taper >= t[i + 1])
        ++i;
    return (double) i + (taper - t[i]) / (t[i + 1] - t[i]);
}

} // namespace

MidGlide::MidGlide()
{
    // Builds the shared tables now, so that no later tick has to.
    glideTapers();
    Values defaults {};
    defaults[dipFreq] = 3.0;
    setTargets (defaults, 0);
    snap();
}

double MidGlide::toDomain (int v, double value) noexcept
{
    switch (v)
    {
        case lowFreq: return valueAtStep (mid::lowPeakHz, value);
        case highFreq: return valueAtStep (mid::highPeakHz, value);
        case lowPos: return interpolateTable (glideTapers().low, value);
        case highPos: return interpolateTable (glideTapers().high, value);
        case dipPos: return interpolateTable (mid::dipGlideTaper, value);
        default: return value;
    }
}

double MidGlide::fromDomain (int v, double position) noexcept
{
    switch (v)
    {
        case lowFreq: return stepOfValue (mid::lowPeakHz, position);
        case highFreq: return stepOfValue (mid::highPeakHz, position);
        case lowPos: return positionOf (glideTapers().low, position);
        case highPos: return positionOf (glideTapers().high, position);
        case dipPos: return positionOf (mid::dipGlideTaper, position);
        default: return position;
    }
}

bool MidGlide::setTargets (const Values& targets, int steps) noexcept
{
    bool changed = false;
    // The call stands left of || so that it runs for every value, even after one has changed.
    for (int v = 0; v < valueCount; ++v)
        changed = values[(size_t) v].retarget (targets[(size_t) v], steps, [v] (double x) { return toDomain (v, x); }) || changed;
    return changed;
}

void MidGlide::snap() noexcept
{
    for (int v = 0; v < valueCount; ++v)
        values[(size_t) v].snap ([v] (double x) { return toDomain (v, x); });
}

bool MidGlide::advance() noexcept
{
    bool moved = false;
    // Here too the call comes first, or the first value to move would hold back the rest.
    for (int v = 0; v < valueCount; ++v)
        moved = values[(size_t) v].advance ([v] (double x) { return toDomain (v, x); }, [v] (double p) { return fromDomain (v, p); })
            || moved;
    return moved;
}

bool MidGlide::gliding() const noexcept
{
    for (const auto& s : values)
        if (s.remaining > 0)
            return true;
    return false;
}

// Stricter than not gliding: after setTargets with a new target and 0 steps nothing glides, yet
// this stays false until snap().
bool MidGlide::settled() const noexcept
{
    for (const auto& s : values)
        if (s.remaining > 0 || s.current != s.target)
            return false;
    return true;
}

MidNetworkValues MidGlide::networkValues (const Values& v) noexcept
{
    MidNetworkValues n;
    n.lowIndex = v[lowFreq];
    n.lowPosition = v[lowPos];
    n.dipIndex = v[dipFreq];
    n.dipPosition = v[dipPos];
    n.highIndex = v[highFreq];
    n.highPosition = v[highPos];
    return n;
}

MidNetworkValues MidGlide::currentValues() const noexcept
{
    Values v {};
    for (size_t i = 0; i < valueCount; ++i)
        v[i] = values[i].current;
    return networkValues (v);
}

MidNetworkValues MidGlide::targetValues() const noexcept
{
    Values v {};
    for (size_t i = 0; i < valueCount; ++i)
        v[i] = values[i].target;
    return networkValues (v);
}

} // namespace korvel
