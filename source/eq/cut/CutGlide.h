#pragma once

// Control-rate glide of one cut position toward its target, stepped in a chosen domain
// (index, corner frequency, period or log frequency) so that the corner moves evenly.

#include "eq/cut/CutTables.h"

namespace korvel
{

class CutGlide
{
public:
    enum class Half
    {
        low,
        high
    };

    CutGlide (Half half, cut::GlideDomain domain, double position);

    // Starts a glide of the given number of ticks when the target differs from the last one.
    void setTarget (double target, int steps);
    // Jumps to the target and stops.
    void snap();
    // One control tick; the last step lands exactly on the target.
    void advance();

    double position() const noexcept { return current; }
    int remaining() const noexcept { return steps; }
    bool gliding() const noexcept { return steps > 0; }
    // The position the glide will have reached after the given number of further ticks.
    double predict (int ticks) const;

private:
    double toDomain (double position) const;
    double fromDomain (double value) const;

    Half half;
    cut::GlideDomain domain;
    double current;
    double goal;
    double value;           // current, in the glide domain
    double increment = 0.0; // per tick, in the glide domain
    int steps = 0;
};

} // namespace korvel
