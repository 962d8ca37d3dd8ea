/*
 * Moves a cut position to its target in equal steps of the chosen domain. value advances in that
 * domain and current is converted back from it at each tick, while the last tick goes through
 * snap() and takes the goal itself.
 */
#include "eq/cut/CutGlide.h"

#include "eq/cut/CutLadder.h"

#include <cmath>

namespace korvel
{

CutGlide::CutGlide (Half h, cut::GlideDomain d, double position)
    : half (h)
    , domain (d)
    , current (position)
    , goal (position)
    , value (toDomain (position))
{
}

double CutGlide::toDomain (double position) const
{
    if (domain == cut::GlideDomain::index)
        return position;
    // A period glide from 50 to 100 Hz runs from 0.02 to 0.01 and passes 66.7 Hz halfway.
    const double hz = half == Half::low ? CutLadder::lowCornerHz (position) : CutLadder::highCornerHz (position);
    switch (domain)
    {
        case cut::GlideDomain::period: return 1.0 / hz;
        case cut::GlideDomain::logFrequency: return std::log (hz);
        default: return hz;
    }
}

double CutGlide::fromDomain (double v) const
{
    double hz = v;
    switch (domain)
    {
        case cut::GlideDomain::index: return v;
        case cut::GlideDomain::period: hz = 1.0 / v; break;
        case cut::GlideDomain::logFrequency: hz = std::exp (v); break;
        default: break;
    }
    return half == Half::low ? CutLadder::lowPositionOf (hz) : CutLadder::highPositionOf (hz);
}

void CutGlide::setTarget (double target, int tickCount)
{
    if (target == goal)
        return;
    goal = target;
    steps = tickCount < 1 ? 1 : tickCount;
    // Starts from value, so a new target in mid-glide causes no jump. By index, 2 to 5 in three
    // ticks gives an increment of 1.
    increment = (toDomain (goal) - value) / steps;
}

void CutGlide::snap()
{
    current = goal;
    value = toDomain (goal);
    increment = 0.0;
    steps = 0;
}

void CutGlide::advance()
{
    if (steps <= 0)
        return;
    if (--steps == 0)
    {
        // Positions beyond the corner table share its end corner and can't be recovered from a
        // frequency, so the goal is copied instead.
        snap();
        return;
    }
    value += increment;
    current = fromDomain (value);
}

double CutGlide::predict (int ticks) const
{
    if (steps <= 0 || ticks >= steps)
        return goal;
    return fromDomain (value + ticks * increment);
}

} // namespace korvel
