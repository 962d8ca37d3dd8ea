/*
 * Filters one channel in place by blending up to three ladder copies under two cut fades and the
 * EQ mix. Control ticks take over new settings, advance the glides and aim the slots at new
 * designs; between ticks the sample loop moves the fades and runs the ladders on local copies of
 * their state. setSettings only stores: the values take effect at the next control tick, or
 * through a reset if no block has run since the last one.
 */
#include "eq/cut/FilterSection.h"

#include "dsp/FastMath.h"
#include "dsp/Flush.h"
#include "dsp/InputGuard.h"
#include "dsp/RampTimes.h"
#include "eq/ControlRate.h"
#include "eq/cut/CutTables.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{
// Lands exactly on the target: 0.95 towards 1 in steps of 0.1 gives 1, not 1.05. slotWanted and
// settledWithoutSlots compare fades with their end values and rely on this.
double moveTowards (double value, double target, double step)
{
    return value < target ? std::min (value + step, target) : std::max (value - step, target);
}
} // namespace

FilterSection::FilterSection()
    : lowGlide (CutGlide::Half::low, cut::lowGlideDomain, cut::lowParkIndex)
    , highGlide (CutGlide::Half::high, cut::highGlideDomain, cut::highParkIndex)
{
    // The design table is left empty until prepare: until then designs are made directly.
    reset();
}

// Settings -------------------------------------------------------------------------------------

void FilterSection::setSettings (const CutSettings& s)
{
    CutSettings next = s;
    // Later code uses the index as a ladder position, so it is limited before it is stored. A 12
    // arriving after a stored 10 becomes 10 and is no change.
    next.lowCutIndex = std::clamp<int32_t> (s.lowCutIndex, 0, cut::positionCount - 1);
    next.highCutIndex = std::clamp<int32_t> (s.highCutIndex, 0, cut::positionCount - 1);
    storeSetting (settings, next, settingsChanged);
}

// controlTick passes true, so that the positions glide; reset passes false and they jump.
void FilterSection::applySettings (bool glide)
{
    lowOn = settings.lowCutIndex != cut::lowOff;
    highOn = settings.highCutIndex != cut::highOff;
    // A cut that is switched off glides to its park corner while its fade runs out. Going from low
    // position 4 to Off, the target becomes 1.0, not 0; the fade does the switching.
    const double lowTarget = lowOn ? settings.lowCutIndex : std::clamp (cut::lowParkIndex, (double) cut::lowCornerFirst, (double) cut::lowCornerLast);
    const double highTarget = highOn ? settings.highCutIndex : std::clamp (cut::highParkIndex, (double) cut::highCornerFirst, (double) cut::highCornerLast);
    lowGlide.setTarget (lowTarget, lowGlideTicks);
    highGlide.setTarget (highTarget, highGlideTicks);
    if (! glide)
    {
        lowGlide.snap();
        highGlide.snap();
    }
    mixTarget = settings.eqIn ? 1.0 : 0.0;
    settingsChanged = false;
}

// Slots ----------------------------------------------------------------------------------------

bool FilterSection::slotWanted (int k) const noexcept
{
    // A cut counts from the moment it is switched on, while its fade is still 0, until it is off
    // and fully faded out.
    const bool low = lowFade > 0.0 || lowOn;
    const bool high = highFade > 0.0 || highOn;
    switch (k)
    {
        // The low-only copy has the weight lowFade * (1 - highFade). With both cuts settled on,
        // that is 0 and only slot 2 runs. Once the high cut is switched off, this slot has to run
        // too, before its weight starts to rise.
        case 0: return low && (highFade < 1.0 || ! highOn);
        case 1: return (lowFade < 1.0 || ! lowOn) && high;
        default: return low && high;
    }
}

// The single-cut copies hold their other half at Off, so that half's glide neither moves nor
// redesigns them.
double FilterSection::slotLow (int k, double low) const noexcept { return k == 1 ? cut::lowOff : low; }
double FilterSection::slotHigh (int k, double high) const noexcept { return k == 0 ? cut::highOff : high; }

bool FilterSection::slotGliding (int k) const noexcept
{
    return (k != 1 && lowGlide.gliding()) || (k != 0 && highGlide.gliding());
}

int FilterSection::slotGlideSteps (int k) const noexcept
{
    const int low = k != 1 ? lowGlide.remaining() : 0;
    const int high = k != 0 ? highGlide.remaining() : 0;
    return std::max (low, high);
}

// Lifecycle ------------------------------------------------------------------------------------

void FilterSection::prepare (double sampleRate)
{
    fs = sampleRate;
    controlClock.prepare (fs);
    // Needs the tick length, so the clock is prepared first. A glide takes at least one tick, even
    // where the rounding gives 0.
    lowGlideTicks = static_cast<int> (std::max (1L, std::lround (fs * cut::lowGlideSeconds / controlClock.tickLength())));
    highGlideTicks = static_cast<int> (std::max (1L, std::lround (fs * cut::highGlideSeconds / controlClock.tickLength())));
    fadeStep = ramp::step (ramp::switchSeconds, fs);
    mixStep = ramp::step (ramp::switchSeconds, fs);
    for (auto& s : slots)
        s.setSampleRate (fs);
    // Has to be set before reset, which activates the slots from this table.
    table = sharedCutDesignTable (fs);
    reset();
}

// After a tick of silence the ladders' states go to rest once all are small enough (see
// dsp/idle/Rest.h). The design's states are not node voltages: they reach the output through
// its output row, counted as +80 dB (they decay within milliseconds, so the margin costs little).
void FilterSection::restIfSilent() noexcept
{
    double largest = 0.0;
    // The largest state of all slots decides, so one ladder still ringing keeps the others from
    // being cleared.
    for (const auto& s : slots)
        largest = std::max (largest, s.largestState());
    if (rest.mayRest (largest, 80.0))
        for (auto& s : slots)
            s.clearState();
}

void FilterSection::reset()
{
    // Comes first because the fades and slotWanted below read lowOn and highOn.
    if (settingsChanged)
        applySettings (false);
    lowGlide.snap();
    highGlide.snap();
    lowFade = lowOn ? 1.0 : 0.0;
    highFade = highOn ? 1.0 : 0.0;
    for (int k = 0; k < slotCount; ++k)
    {
        if (slotWanted (k))
            slots[(size_t) k].activate (slotLow (k, lowGlide.position()), slotHigh (k, highGlide.position()), designTable());
        else
            slots[(size_t) k].deactivate();
    }
    mix = mixTarget;
    controlClock.restart();
    // Lets beginBlock reset once more if settings arrive before the first block, so that it starts
    // on them instead of gliding there.
    fresh = true;
}

// Processing -----------------------------------------------------------------------------------

void FilterSection::controlTick()
{
    // Has to come first: an interpolation that ends now frees its slot to be aimed again in this
    // same tick.
    for (auto& s : slots)
        s.beginTick();

    if (settingsChanged)
        applySettings (true);
    lowGlide.advance();
    highGlide.advance();

    int gliding = 0;
    for (int k = 0; k < slotCount; ++k)
        if (slotWanted (k) && slotGliding (k))
            ++gliding;
    const bool single = gliding < 2;
    // At most one warm design is made per tick, so two gliding slots take turns and each
    // interpolates over 2 ticks.
    const int share = single ? 1 : gliding; // ticks between two designs of one slot

    int nominee = -1;
    for (int k = 0; k < slotCount; ++k)
    {
        CutSlot& s = slots[(size_t) k];
        if (! slotWanted (k))
        {
            // An unwanted slot has weight 0 in filtered, so dropping it cannot be heard.
            s.deactivate();
            continue;
        }
        const double low = slotLow (k, lowGlide.position());
        const double high = slotHigh (k, highGlide.position());
        if (! s.isActive())
            s.activate (low, high, designTable());
        if (s.isInterpolating() || s.isAt (low, high))
            continue;

        // Counts the glide steps left after this tick's advance, plus one. With a share of 2, a
        // slot with 3 steps left gets 4 and queues; with 1 step left it gets 2 and is aimed at the
        // end of the glide.
        const int ticks = slotGlideSteps (k) + 1;
        if (share < ticks)
        {
            s.wait();
            // The longest wait wins and a tie goes to the lower slot. If slots 0 and 2 start
            // together, slot 0 goes first; at the next tick it is still interpolating and slot 2,
            // now at 2, gets its turn.
            if (nominee < 0 || s.waited() > slots[(size_t) nominee].waited())
                nominee = k;
            continue;
        }
        // The glide ends within this slot's turn: aim straight at its settled (stored) design.
        s.stopWaiting();
        s.aimAt (slotLow (k, lowGlide.predict (ticks - 1)), slotHigh (k, highGlide.predict (ticks - 1)),
                 designTable(), ticks, controlClock.tickLength());
    }

    if (nominee >= 0)
    {
        // Designed for where the glide will be when this slot's interpolation finishes.
        CutSlot& s = slots[(size_t) nominee];
        // Cleared before the design is tried, so a slot whose design fails keeps its old one and
        // queues again from zero.
        s.stopWaiting();
        const int ahead = share - 1;
        s.aimWarmAt (slotLow (nominee, lowGlide.predict (ahead)), slotHigh (nominee, highGlide.predict (ahead)),
                     share, controlClock.tickLength());
    }
}

[[gnu::always_inline]] inline double FilterSection::filtered (double h, CutSlot::Run* runs, const bool* active) const noexcept
{
    const double a = lowFade;
    const double b = highFade;
    // The four weights add up to 1, and this term is the share with neither cut. With a = 1 and b
    // = 0.25, slot 0 gives 0.75 of the output and slot 2 gives 0.25.
    double y = (1.0 - a) * (1.0 - b) * h;
    // Runs of inactive slots were never filled, so they must not be read.
    if (active[0])
        y += a * (1.0 - b) * runs[0].process (h);
    if (active[1])
        y += b * (1.0 - a) * runs[1].process (h);
    if (active[2])
        y += a * b * runs[2].process (h);
    return y;
}

// Asked once per stretch of samples. The answer holds to its end, because targets and active slots
// change only at control ticks or in a reset.
bool FilterSection::settledWithoutSlots() const noexcept
{
    for (const auto& s : slots)
        if (s.isActive())
            return false;
    return lowFade == (lowOn ? 1.0 : 0.0) && highFade == (highOn ? 1.0 : 0.0) && mix == mixTarget;
}

// The per-sample loop below with nothing left to move: no recursion, so it vectorises.
[[gnu::always_inline]] inline void FilterSection::passSettled (float* channel, int count) const noexcept
{
    // The same weight as the term without a slot in filtered.
    const double gain = (1.0 - lowFade) * (1.0 - highFade);
    for (int i = 0; i < count; ++i)
    {
        const double raw = channel[i];
        const double x = std::isfinite (raw) ? raw : 0.0;
        const double h = guardedInput (x);
        const double y = gain * h;
        // At mix 0 the finite input passes without guardedInput; during a crossfade the dry side
        // is the guarded h.
        const double out = mix >= 1.0 ? y : (mix <= 0.0 ? x : (1.0 - mix) * h + mix * y);
        channel[i] = toFlushedFloat (out);
    }
}

// One sample through the running slots, with the cut fades and the EQ mix moving.
[[gnu::always_inline]] inline float FilterSection::slotSample (float sample, SlotRuns& r) noexcept
{
    lowFade = moveTowards (lowFade, lowOn ? 1.0 : 0.0, fadeStep);
    highFade = moveTowards (highFade, highOn ? 1.0 : 0.0, fadeStep);
    mix = moveTowards (mix, mixTarget, mixStep);

    const double raw = sample;
    const double x = std::isfinite (raw) ? raw : 0.0;
    const double h = guardedInput (x);
    const double y = filtered (h, r.runs, r.active);

    // Has to stay the same as in passSettled, or the sound would change when a channel moves from
    // one loop to the other.
    const double out = mix >= 1.0 ? y : (mix <= 0.0 ? x : (1.0 - mix) * h + mix * y);
    return toFlushedFloat (out);
}

[[gnu::always_inline]] inline void FilterSection::beginRuns (SlotRuns& r) const noexcept
{
    for (int k = 0; k < slotCount; ++k)
        if ((r.active[k] = slots[(size_t) k].isActive()))
            slots[(size_t) k].beginRun (r.runs[k]);
}

[[gnu::always_inline]] inline void FilterSection::endRuns (const SlotRuns& r) noexcept
{
    for (int k = 0; k < slotCount; ++k)
        if (r.active[k])
            slots[(size_t) k].endRun (r.runs[k]);
}

[[gnu::always_inline]] inline void FilterSection::runSamples (float* channel, int count)
{
    if (settledWithoutSlots())
    {
        passSettled (channel, count);
        return;
    }
    SlotRuns r;
    beginRuns (r);
    for (int i = 0; i < count; ++i)
        channel[i] = slotSample (channel[i], r);
    // The next control tick works on the slots themselves, so states and moved coefficients have
    // to be back by then.
    endRuns (r);
}

void FilterSection::beginBlock()
{
    if (fresh)
    {
        if (settingsChanged)
            reset();
        fresh = false;
    }
}

void FilterSection::process (float* channel, int count)
{
    beginBlock();
    processRuns (channel, count);
}

[[gnu::always_inline]] inline void FilterSection::runPairSamples (FilterSection& a, FilterSection& b, float* first,
                                                                  float* second, int count)
{
    // The shared loop is for two channels that both still have work; otherwise each takes its own
    // path, and a settled one gets the short loop.
    if (a.settledWithoutSlots() || b.settledWithoutSlots())
    {
        a.runSamples (first, count);
        b.runSamples (second, count);
        return;
    }
    SlotRuns runsA, runsB;
    a.beginRuns (runsA);
    b.beginRuns (runsB);
    for (int i = 0; i < count; ++i)
    {
        first[i] = a.slotSample (first[i], runsA);
        second[i] = b.slotSample (second[i], runsB);
    }
    a.endRuns (runsA);
    b.endRuns (runsB);
}

// The slots' ladders are long multiply-add chains: the x86-64-v3 clone fuses them.
KORVEL_VECTOR_CLONES
void FilterSection::processRuns (float* channel, int count)
{
    ControlRateLoop<FilterSection>::runs (*this, channel, count);
}

// Both channels' ladders in one loop body, so that the processor overlaps the two chains.
KORVEL_VECTOR_CLONES
void FilterSection::processPair (FilterSection& a, FilterSection& b, float* first, float* second, int count)
{
    ControlRateLoop<FilterSection>::pair (a, b, first, second, count);
}

} // namespace korvel
