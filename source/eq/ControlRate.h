#pragma once
#include "dsp/RateBand.h"
#include "dsp/idle/Rest.h"
// The equaliser stages redesign at a control rate and glide their settings over whole ticks.

#include <algorithm>
#include <cmath>

namespace korvel
{

// The engine pushes every setting before each block: a stage notes a change only when the
// stored value moves, so an unchanged push costs nothing at the next tick.
template <class T>
void storeSetting (T& field, T value, bool& changed) noexcept
{
    if (field != value)
    {
        field = value;
        changed = true;
    }
}

// Amounts are 0..1; a non-finite value keeps the one stored.
inline double acceptedAmount (double value, double stored) noexcept
{
    return std::isfinite (value) ? std::clamp (value, 0.0, 1.0) : stored;
}

// Samples per control tick.
inline int controlTickSamples (double fs) noexcept
{
    return perRateBand (fs, 32, 64, 128);
}

// Counts samples to the next control tick and cuts blocks into runs that end at a tick.
class ControlClock
{
public:
    void prepare (double fs) noexcept { length = controlTickSamples (fs); }
    void restart() noexcept { counter = 0; }
    int tickLength() const noexcept { return length; }
    // Samples to the next tick; a whole tick when one is due at the next sample.
    int samplesToTick() const noexcept { return length - counter; }

    // Calls onTick() when a tick is due and returns the length of the run that follows it (at most
    // count samples), counted as done. The caller loops, so the sample loop stays in its own
    // function (and its vector clone) rather than in a callback.
    template <class OnTick>
    int nextRun (int count, OnTick&& onTick)
    {
        if (counter == 0)
            onTick();
        const int n = std::min (count, length - counter);
        counter += n;
        if (counter >= length)
            counter = 0;
        return n;
    }

    // Whether two clocks tick at the same samples from here on.
    bool inStepWith (const ControlClock& other) const noexcept
    {
        return length == other.length && counter == other.counter;
    }

private:
    int length = 32;
    int counter = 0;
};

// The run loop the equaliser stages share. A stage provides beginBlock(), controlTick(), its
// clock `controlClock`, runSamples (channel, count) for one run and a static
// runPairSamples (a, b, first, second, count) for both channels' runs in one loop, and a
// `rest` (StageRest) with restIfSilent(); the loop cuts a block into runs that end at control
// ticks, and at each tick lets a stage that heard a whole tick of silence settle to rest. Stages call it from their vector-cloned
// processRuns and processPair, so the sample loops it inlines get the clone's instructions.
template <class Stage>
struct ControlRateLoop
{
    [[gnu::always_inline]] static void tick (Stage& s)
    {
        if (s.rest.heardSilenceFor (s.controlClock.tickLength()))
            s.restIfSilent();
        s.controlTick();
    }

    [[gnu::always_inline]] static void runs (Stage& s, float* channel, int count)
    {
        for (int done = 0; done < count;)
        {
            const int n = s.controlClock.nextRun (count - done, [&s] { tick (s); });
            s.rest.observe (channel + done, n);
            s.runSamples (channel + done, n);
            done += n;
        }
    }

    // Each instance gives the output it gives alone; a's ticks each come just before b's.
    [[gnu::always_inline]] static void pair (Stage& a, Stage& b, float* first, float* second, int count)
    {
        a.beginBlock();
        b.beginBlock();
        if (! a.controlClock.inStepWith (b.controlClock))
        {
            a.processRuns (first, count);
            b.processRuns (second, count);
            return;
        }
        for (int done = 0; done < count;)
        {
            const int n = a.controlClock.nextRun (count - done, [&a] { tick (a); });
            b.controlClock.nextRun (count - done, [&b] { tick (b); });
            a.rest.observe (first + done, n);
            b.rest.observe (second + done, n);
            Stage::runPairSamples (a, b, first + done, second + done, n);
            done += n;
        }
    }
};

// Whether a stage may settle to rest, and the silence it has heard so far.
class StageRest
{
public:
    void allow (bool allowed) noexcept
    {
        if (allowed == enabled)
            return;
        enabled = allowed;
        silence.clear();
    }
    void observe (const float* x, int n) noexcept
    {
        if (enabled)
            silence.observe (x, n);
    }
    bool heardSilenceFor (int samples) const noexcept { return silence.heldFor (samples); }

    // The most gain that can follow the stage (dB), for the bound on its states.
    void setGainAfterDb (double db) noexcept { gainAfterDb = db; }
    // Whether states that reach the stage's output through at most `internalDb` may rest.
    bool mayRest (double largestState, double internalDb) const noexcept
    {
        return largestState <= rest::stateBound (gainAfterDb + internalDb);
    }

private:
    rest::SilenceCount silence;
    double gainAfterDb = rest::worstGainAfterDb;
    bool enabled = true;
};

// A setting that glides linearly in its own domain (Hz, index, taper …) toward its target.
struct GlidingValue
{
    double current = 0.0;
    double target = 0.0;
    double position = 0.0;  // current, in the glide domain
    double increment = 0.0; // per tick, in the glide domain
    int remaining = 0;

    // Returns whether the target changed; a glide already under way toward it keeps running.
    template <class ToDomain>
    bool retarget (double newTarget, int ticks, ToDomain toDomain) noexcept
    {
        if (newTarget == target)
            return false;
        target = newTarget;
        if (ticks > 0 && target != current)
        {
            remaining = ticks;
            increment = (toDomain (target) - position) / ticks;
        }
        else
        {
            remaining = 0;
            increment = 0.0;
        }
        return true;
    }

    template <class ToDomain>
    void snap (ToDomain toDomain) noexcept
    {
        current = target;
        position = toDomain (target);
        remaining = 0;
        increment = 0.0;
    }

    // One tick; returns whether the value moved. The last tick lands exactly on the target.
    template <class ToDomain, class FromDomain>
    bool advance (ToDomain toDomain, FromDomain fromDomain) noexcept
    {
        if (remaining <= 0)
            return false;
        if (--remaining == 0)
        {
            current = target;
            position = toDomain (target);
        }
        else
        {
            position += increment;
            current = fromDomain (position);
        }
        return true;
    }
};

} // namespace korvel
