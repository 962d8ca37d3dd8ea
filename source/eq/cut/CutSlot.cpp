/*
 * Gives one ladder copy its designs and moves it from one to the next. A design comes from the
 * stored table when that holds the pair, otherwise from the designer. aimAt and aimWarmAt set
 * target and increments, the sample loop adds the increments to current, and beginTick counts the
 * ticks down, so beginTick has to run before a new aim in the same tick.
 */
#include "eq/cut/CutSlot.h"

#include "eq/cut/CutLadder.h"

#include <cmath>

namespace korvel
{

bool CutSlot::load (double low, double high, const CutDesignTable& table, Design& out)
{
    const auto* entry = table.find (low, high);
    if (entry == nullptr)
        return false;
    out = entry->design;
    // A later warm design starts from the designer's target phasors, so a table hit has to hand
    // over the ones that belong to its design.
    designer.seedTargets (entry->targets.data(), entry->gridSize);
    return true;
}

bool CutSlot::designDirect (double low, double high, bool warm, Design& out)
{
    CutLadder::Model model;
    CutLadder::ExtraPoints extra {};
    CutLadder::buildModel (low, high, model);
    const int count = CutLadder::extraFrequencies (low, high, extra);
    return designer.design (model, extra.data(), count, warm, out);
}

void CutSlot::activate (double low, double high, const CutDesignTable& table)
{
    active = true;
    ticksLeft = 0;
    waitCount = 0;
    state.fill (0.0);

    // A glide can stand between positions: 3.4 starts on the stored design of 3. designLow then
    // holds 3, so isAt (3.4) stays false and the slot is aimed onwards.
    const double roundedLow = std::round (low);
    const double roundedHigh = std::round (high);
    if (load (roundedLow, roundedHigh, table, current))
    {
        designLow = roundedLow;
        designHigh = roundedHigh;
    }
    else
    {
        if (! designDirect (low, high, false, current))
            current.setDirect (1.0);
        designLow = low;
        designHigh = high;
    }
    target = current;
}

void CutSlot::deactivate() noexcept
{
    active = false;
    ticksLeft = 0;
}

void CutSlot::startInterpolation (double low, double high, int ticks, int tickLength)
{
    // One increment is added per sample: 2 ticks of 32 samples make 64 steps.
    Design::stepTowards (current, target, static_cast<double> (ticks) * tickLength, increments);
    designLow = low;
    designHigh = high;
    ticksLeft = ticks;
}

bool CutSlot::aimAt (double low, double high, const CutDesignTable& table, int ticks, int tickLength)
{
    Design next;
    if (! load (low, high, table, next) && ! designDirect (low, high, false, next))
        return false;
    target = next;
    startInterpolation (low, high, ticks, tickLength);
    return true;
}

bool CutSlot::aimWarmAt (double low, double high, int ticks, int tickLength)
{
    Design next;
    if (! designDirect (low, high, true, next))
        return false;
    target = next;
    startInterpolation (low, high, ticks, tickLength);
    return true;
}

void CutSlot::beginTick() noexcept
{
    // Copying the target removes the rounding error the added increments have gathered.
    if (ticksLeft > 0 && --ticksLeft == 0)
        current = target;
}

} // namespace korvel
