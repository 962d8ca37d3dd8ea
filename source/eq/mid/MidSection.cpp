#include "eq/mid/MidSection.h"

#include "dsp/FastMath.h"
#include "dsp/InputGuard.h"
#include "dsp/SteppedTables.h"
#include "eq/mid/MidTables.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

MidSection::MidSection()
{
    prepare (fs);
}

// Settings -------------------------------------------------------------------------------------

void MidSection::setSettings (const MidSettings& s)
{
    MidSettings next = s;
    next.lmFreqIndex = clampToStep (s.lmFreqIndex, mid::lowPeakHz);
    next.dipFreqIndex = clampToStep (s.dipFreqIndex, mid::dipHz);
    next.hmFreqIndex = clampToStep (s.hmFreqIndex, mid::highPeakHz);
    next.lmPeak = acceptedAmount (s.lmPeak, settings.lmPeak);
    next.dipAmount = acceptedAmount (s.dipAmount, settings.dipAmount);
    next.hmPeak = acceptedAmount (s.hmPeak, settings.hmPeak);
    storeSetting (settings, next, settingsChanged);
}

MidGlide::Values MidSection::targets() const noexcept
{
    MidGlide::Values t {};
    t[MidGlide::lowFreq] = settings.lmFreqIndex;
    t[MidGlide::lowPos] = settings.eqIn ? 10.0 * settings.lmPeak : 0.0;
    t[MidGlide::dipFreq] = settings.dipFreqIndex;
    t[MidGlide::dipPos] = settings.eqIn ? 10.0 * settings.dipAmount : 0.0;
    t[MidGlide::highFreq] = settings.hmFreqIndex;
    t[MidGlide::highPos] = settings.eqIn ? 10.0 * settings.hmPeak : 0.0;
    return t;
}

// Designs --------------------------------------------------------------------------------------

bool MidSection::designNetwork (const MidNetworkValues& values, bool warm, StateSpaceDesign<6>& out)
{
    ContinuousModel<6> model;
    std::array<double, MidNetwork::extraPoints> extra {};
    lastDesignOk = MidNetwork::buildModel (values, model)
        && (MidNetwork::extraFrequencies (values, extra), true)
        && fast.design (model, extra.data(), MidNetwork::extraPoints, warm, out);
    return lastDesignOk;
}

// Lifecycle ------------------------------------------------------------------------------------

void MidSection::prepare (double sampleRate)
{
    fs = sampleRate;
    controlClock.prepare (fs);
    glideSteps = (int) std::max (1L, std::lround (mid::glideSeconds * fs / controlClock.tickLength()));
    fast.setSampleRate (fs);
    job.setSampleRate (fs);
    workUnits = 0;
    amp.prepare (fs);

    glide.setTargets (targets(), 0);
    glide.snap();
    settingsChanged = false;
    targetIsFinal = designNetwork (glide.currentValues(), false, current);
    if (! targetIsFinal)
        current.setDirect (mid::fallbackGain);
    target = current;
    interpolating = false;
    reset();
}

// After a tick of silence the network, the amplifier's filters, blockers, oversampler lines and
// flux go to rest once all are small enough (see dsp/idle/Rest.h). The design's states are not
// node voltages: they reach the output through its output row, the make-up gain and the peaks,
// counted as +80 dB (they decay within milliseconds, so the margin costs little); the
// amplifier's states, counted as +40 dB: its input blocker and tilt sit before the make-up (about
// +26 dB), and their tails are sub-audio. The lines hold the last inputs, so this waits until the
// silence has passed through them.
void MidSection::restIfSilent() noexcept
{
    if (rest.mayRest (rest::largestMagnitude (state), 80.0) && rest.mayRest (amp.largestState(), 40.0))
        clearStates();
}

void MidSection::clearStates() noexcept
{
    state.fill (0.0);
    amp.clear();
}

void MidSection::reset()
{
    if (settingsChanged)
    {
        glide.setTargets (targets(), 0);
        settingsChanged = false;
    }
    const bool differed = ! glide.settled();
    glide.snap();

    if (interpolating)
    {
        current = target;
        interpolating = false;
    }
    if (differed || ! targetIsFinal || ! lastDesignOk)
    {
        StateSpaceDesign<6> cold;
        if (designNetwork (glide.currentValues(), false, cold))
        {
            current = cold;
            targetIsFinal = true;
        }
    }
    target = current;

    job.cancel();
    workUnits = 0;
    clearStates();
    controlClock.restart();
    fresh = true;
}

// Processing -----------------------------------------------------------------------------------

void MidSection::controlTick()
{
    if (interpolating)
    {
        current = target;
        interpolating = false;
    }

    if (settingsChanged)
    {
        settingsChanged = false;
        if (glide.setTargets (targets(), glideSteps))
        {
            job.start (glide.targetValues());
            workUnits = 0;
        }
    }

    glide.advance();

    if (glide.gliding())
    {
        if (designNetwork (glide.currentValues(), true, target))
        {
            StateSpaceDesign<6>::stepTowards (current, target, controlClock.tickLength(), increment);
            interpolating = true;
            targetIsFinal = false;
        }
        ++workUnits;
        return;
    }

    // The glide has ended (or a job is pending without one): the accurate design takes over.
    if (job.running() || job.finished())
    {
        job.complete();
        if (job.succeeded())
        {
            target = job.result();
            StateSpaceDesign<6>::stepTowards (current, target, controlClock.tickLength(), increment);
            interpolating = true;
            targetIsFinal = true;
            lastDesignOk = true;
            // Later warm designs start from the accurate one's phases (no copy of the whole designer).
            fast.seedTargets (job.designer().targetPhasors(), job.designer().previousGridSize());
        }
        else
        {
            lastDesignOk = false;
        }
        job.cancel();
        workUnits = 0;
    }
}

void MidSection::runBackgroundSteps() noexcept
{
    for (int i = 0; i < maxStepsPerCall && workUnits > 0 && job.running(); ++i)
    {
        job.step();
        --workUnits;
    }
}

void MidSection::beginBlock() noexcept
{
    if (fresh)
    {
        if (settingsChanged)
            reset();
        fresh = false;
    }
    runBackgroundSteps();
}

// One sample through the network. The caller holds the design (in its loop layout) and the
// states in locals for a run, so that they stay in registers instead of passing through memory
// from sample to sample.
[[gnu::always_inline]] inline double MidSection::networkSample (float sample, Run& run) noexcept
{
    if (interpolating)
        run.network.add (run.increments);
    double y = run.network.run (guardedInput (sample), run.states);
    if (! std::isfinite (y))
    {
        run.states.clear();
        y = 0.0;
    }
    return y;
}

[[gnu::always_inline]] inline void MidSection::beginRun (Run& run) const noexcept
{
    run.begin (current, increment, interpolating, state);
}

[[gnu::always_inline]] inline void MidSection::endRun (const Run& run) noexcept
{
    run.end (current, interpolating, state);
}

void MidSection::process (float* channel, int count)
{
    beginBlock();
    processRuns (channel, count);
}

[[gnu::always_inline]] inline void MidSection::runSamples (float* channel, int count)
{
    Run run;
    beginRun (run);
    for (int i = 0; i < count; ++i)
        networkOut[(size_t) i] = networkSample (channel[i], run);
    endRun (run);
    amp.process (networkOut.data(), channel, count);
}

[[gnu::always_inline]] inline void MidSection::runPairSamples (MidSection& a, MidSection& b, float* first, float* second,
                                                               int count)
{
    Run runA, runB;
    a.beginRun (runA);
    b.beginRun (runB);
    for (int i = 0; i < count; ++i)
    {
        a.networkOut[(size_t) i] = a.networkSample (first[i], runA);
        b.networkOut[(size_t) i] = b.networkSample (second[i], runB);
    }
    a.endRun (runA);
    b.endRun (runB);
    MidAmp::processPair (a.amp, b.amp, a.networkOut.data(), b.networkOut.data(), first, second, count);
}

// The network's sample loop is latency-bound: the x86-64-v3 clone fuses its multiply-adds.
KORVEL_VECTOR_CLONES
void MidSection::processRuns (float* channel, int count)
{
    ControlRateLoop<MidSection>::runs (*this, channel, count);
}

// Both channels' networks in one loop body, so that the processor overlaps the two chains.
KORVEL_VECTOR_CLONES
void MidSection::processPair (MidSection& a, MidSection& b, float* first, float* second, int count)
{
    ControlRateLoop<MidSection>::pair (a, b, first, second, count);
}

} // namespace korvel
