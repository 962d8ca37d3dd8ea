/*
 * Decides from display stamps and wall time whether a frame runs and how long its step is, with
 * both entry points sharing the wall time of the last update.
 */
#include "editor/frame/FrameClock.h"

namespace korvel
{

std::optional<double> FrameClock::onVerticalBlank (double t, double w)
{
    hasBlank = true;
    lastBlankWall = w;
    // A skipped blank leaves lastStamp alone, so gaps add up: at 144 Hz one gap of 6.9 ms is too
    // short, two make 13.9 ms and pass the 13.3 ms minimum.
    if (hasStamp && t > lastStamp && t - lastStamp < minInterval)
        return std::nullopt;

    // Stamps that repeat, run backwards or lie 0.25 s or more apart give no usable step, so wall
    // time since the last update, which the timer may have run, replaces them.
    double dt = 0.0;
    if (hasStamp && t > lastStamp && t - lastStamp < 0.25)
        dt = t - lastStamp;
    else if (hasUpdate)
        dt = w - lastUpdateWall;

    hasStamp = true;
    lastStamp = t;
    hasUpdate = true;
    lastUpdateWall = w;
    return clampStep (dt);
}

std::optional<double> FrameClock::onTimer (double w)
{
    if (hasBlank && w - lastBlankWall <= blankTimeout)
        return std::nullopt;

    const double dt = hasUpdate ? clampStep (w - lastUpdateWall) : 1.0 / 30.0;
    hasUpdate = true;
    lastUpdateWall = w;
    return dt;
}

} // namespace korvel
