#include "eq/shelf/ShelfSection.h"

#include "dsp/FastMath.h"
#include "dsp/Flush.h"
#include "dsp/InputGuard.h"
#include "dsp/SteppedTables.h"
#include "eq/shelf/ShelfTables.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvel
{

namespace
{

double dcGain (const StateSpaceDesign<5>& d)
{
    using Mat = Eigen::Matrix<double, 5, 5, Eigen::RowMajor>;
    using Vec = Eigen::Matrix<double, 5, 1>;
    const Mat a = Mat::Identity() - Eigen::Map<const Mat> (d.A());
    const Eigen::FullPivLU<Mat> lu (a);
    if (! lu.isInvertible())
        return 0.0;
    const Vec x = lu.solve (Eigen::Map<const Vec> (d.B()));
    return Eigen::Map<const Vec> (d.C()).dot (x) + d.D();
}
} // namespace

ShelfSection::ShelfSection()
{
    prepare (fs);
}

// Settings -------------------------------------------------------------------------------------

void ShelfSection::setSettings (const ShelfSettings& s)
{
    ShelfSettings next = s;
    next.lfFreqIndex = clampToStep (s.lfFreqIndex, shelf::lowFreqHz);
    next.hfFreqIndex = clampToStep (s.hfFreqIndex, shelf::highFreqHz);
    next.hfAttenFreqIndex = clampToStep (s.hfAttenFreqIndex, shelf::attenFreqHz);
    next.lfBoost = acceptedAmount (s.lfBoost, settings.lfBoost);
    next.lfAtten = acceptedAmount (s.lfAtten, settings.lfAtten);
    next.hfBoost = acceptedAmount (s.hfBoost, settings.hfBoost);
    next.hfBandwidth = acceptedAmount (s.hfBandwidth, settings.hfBandwidth);
    next.hfAtten = acceptedAmount (s.hfAtten, settings.hfAtten);
    storeSetting (settings, next, settingsChanged);
}

// Smoothed values ------------------------------------------------------------------------------

// The low frequency glides in period, the two high frequencies in Hz, everything else linearly.
double ShelfSection::toDomain (int v, double value)
{
    switch (v)
    {
        case lowFreqValue: return 1.0 / valueAtStep (shelf::lowFreqHz, value);
        case highFreqValue: return valueAtStep (shelf::highFreqHz, value);
        case attenFreqValue: return valueAtStep (shelf::attenFreqHz, value);
        default: return value;
    }
}

double ShelfSection::fromDomain (int v, double position)
{
    switch (v)
    {
        case lowFreqValue: return stepOfValue (shelf::lowFreqHz, 1.0 / position);
        case highFreqValue: return stepOfValue (shelf::highFreqHz, position);
        case attenFreqValue: return stepOfValue (shelf::attenFreqHz, position);
        default: return position;
    }
}

void ShelfSection::computeTargets (bool glide)
{
    std::array<double, valueCount> t {};
    t[lfBoostValue] = settings.eqIn ? settings.lfBoost : 0.0;
    t[lfAttenValue] = settings.eqIn ? settings.lfAtten : 0.0;
    t[hfBoostValue] = settings.eqIn ? settings.hfBoost : 0.0;
    t[hfBandwidthValue] = settings.hfBandwidth;
    t[hfAttenValue] = settings.eqIn ? settings.hfAtten : 0.0;
    t[lnZeroValue] = settings.eqIn ? shelf::lnZeroFlat : shelf::lnZeroBypassed;
    t[lnPoleValue] = shelf::lnPole;
    t[lnGainValue] = settings.eqIn ? shelf::lnGainIn : shelf::lnGainOut;
    t[levelValue] = ShelfAmp::levelGain (shelf::levelPosition);
    t[mixValue] = 1.0;
    t[lowFreqValue] = settings.lfFreqIndex;
    t[highFreqValue] = settings.hfFreqIndex;
    t[attenFreqValue] = settings.hfAttenFreqIndex;

    for (int v = 0; v < valueCount; ++v)
        values[(size_t) v].retarget (t[(size_t) v], glide ? glideTicks : 0, [v] (double x) { return toDomain (v, x); });
}

void ShelfSection::snapValues()
{
    for (int v = 0; v < valueCount; ++v)
        values[(size_t) v].snap ([v] (double x) { return toDomain (v, x); });
}

ShelfNetworkValues ShelfSection::networkValues() const noexcept
{
    ShelfNetworkValues n;
    n.lfBoost = values[lfBoostValue].current;
    n.lfAtten = values[lfAttenValue].current;
    n.hfBoost = values[hfBoostValue].current;
    n.hfBandwidth = values[hfBandwidthValue].current;
    n.hfAtten = values[hfAttenValue].current;
    n.lowIndex = values[lowFreqValue].current;
    n.highIndex = values[highFreqValue].current;
    n.attenIndex = values[attenFreqValue].current;
    return n;
}

ShelfAmp::Settings ShelfSection::ampSettings() const
{
    ShelfAmp::Settings s;
    s.lnZero = values[lnZeroValue].current;
    s.lnPole = values[lnPoleValue].current;
    s.gain = std::exp (values[lnGainValue].current) * makeup;
    s.level = values[levelValue].current;
    s.mix = values[mixValue].current;
    return s;
}

// Designs --------------------------------------------------------------------------------------

bool ShelfSection::designNetwork (bool warm, StateSpaceDesign<5>& out)
{
    const BuiltModel& m = modelFor (networkValues());
    lastDesignOk = m.ok && design.design (m.model, m.extra.data(), ShelfNetwork::extraPoints, warm, out);
    lastDesignWarm = lastDesignOk && design.isWarm();
    return lastDesignOk;
}

const ShelfSection::BuiltModel& ShelfSection::modelFor (const ShelfNetworkValues& n)
{
    static_assert (sizeof (ShelfNetworkValues) == 8 * sizeof (double), "compared as plain bits");
    if (modelLeader != nullptr && modelLeader->built.valid
        && std::memcmp (&n, &modelLeader->built.values, sizeof n) == 0)
        return modelLeader->built;
    built.values = n;
    built.ok = ShelfNetwork::buildModel (n, built.model, built.extra);
    built.valid = true;
    return built;
}

// Lifecycle ------------------------------------------------------------------------------------

void ShelfSection::prepare (double sampleRate)
{
    fs = sampleRate;
    controlClock.prepare (fs);
    glideTicks = (int) std::max (1L, std::lround (shelf::glideSeconds * fs / controlClock.tickLength()));
    amp.prepare (fs);
    design.setSampleRate (fs);

    // The make-up gain normalises the network's DC gain at the default settings.
    values = {};
    values[lowFreqValue].current = 1.0;
    values[highFreqValue].current = 3.0;
    values[attenFreqValue].current = 1.0;
    makeup = 1.0;
    StateSpaceDesign<5> reference;
    if (designNetwork (false, reference))
    {
        const double g = dcGain (reference);
        makeup = g != 0.0 ? 1.0 / g : 1.0;
    }
    else
    {
        reference.setDirect (1.0);
    }

    for (auto& s : values)
        s.target = std::numeric_limits<double>::quiet_NaN(); // forces every target to be taken
    computeTargets (false);
    snapValues();
    settingsChanged = false;
    if (! designNetwork (false, current))
        current = reference;
    target = current;
    interpolating = false;
    clearStates();
    reset();
}

// After a tick of silence the network's states and the amplifier's recursions go to rest once all
// are small enough (see dsp/idle/Rest.h). The design's states are not node voltages: they reach
// the output through its output row, the make-up gain and the boosts, counted as +80 dB (they
// decay within milliseconds, so the margin costs little); the amplifier's states, counted as
// +60 dB: its DC blocker's and flux's tails are sub-audio, and what follows can pass the lowest
// frequencies with more gain than the audio band's boosts (the mid network's make-up at DC).
void ShelfSection::restIfSilent() noexcept
{
    if (rest.mayRest (rest::largestMagnitude (state), 80.0) && rest.mayRest (amp.largestState(), 60.0))
        clearStates();
}

void ShelfSection::clearStates()
{
    state.fill (0.0);
    amp.clear();
}

void ShelfSection::reset()
{
    if (settingsChanged)
    {
        computeTargets (false);
        settingsChanged = false;
    }
    bool differed = false;
    for (const auto& s : values)
        differed = differed || s.current != s.target || s.remaining > 0;
    snapValues();

    if (interpolating)
    {
        current = target;
        interpolating = false;
    }
    if (differed || lastDesignWarm || ! lastDesignOk)
    {
        StateSpaceDesign<5> cold;
        if (designNetwork (false, cold))
            current = cold;
    }
    target = current;

    clearStates();
    amp.setTargets (ampSettings(), 0);
    controlClock.restart();
    fresh = true;
}

// Processing -----------------------------------------------------------------------------------

void ShelfSection::controlTick()
{
    if (interpolating)
    {
        current = target;
        interpolating = false;
    }
    if (amp.ramping())
        amp.endRamp();

    if (settingsChanged)
    {
        computeTargets (true);
        settingsChanged = false;
    }

    bool networkMoved = false, networkGliding = false, ampMoved = false;
    for (int v = 0; v < valueCount; ++v)
    {
        if (! values[(size_t) v].advance ([v] (double x) { return toDomain (v, x); }, [v] (double p) { return fromDomain (v, p); }))
            continue;
        (isNetworkValue (v) ? networkMoved : ampMoved) = true;
        if (isNetworkValue (v) && values[(size_t) v].remaining > 0)
            networkGliding = true;
    }

    if (networkMoved && designNetwork (networkGliding, target))
    {
        StateSpaceDesign<5>::stepTowards (current, target, controlClock.tickLength(), increment);
        interpolating = true;
    }
    if (ampMoved)
        amp.setTargets (ampSettings(), controlClock.tickLength());
}

void ShelfSection::beginBlock()
{
    if (fresh)
    {
        if (settingsChanged)
            reset();
        fresh = false;
    }
}

// One sample through the network. The caller holds the design (in its loop layout) and the
// network states in locals for a run, so that they stay in registers instead of passing through
// memory from sample to sample. `input` is the sample made finite, for the amplifier's dry mix.
[[gnu::always_inline]] inline double ShelfSection::networkSample (float sample, NetworkRun& run, double& input) const noexcept
{
    if (interpolating)
        run.network.add (run.increments);

    const double raw = sample;
    input = std::isfinite (raw) ? raw : 0.0;
    return run.network.run (guardedInput (input), run.states);
}

[[gnu::always_inline]] inline float ShelfSection::processSample (float sample, Run& run) noexcept
{
    double input;
    const double networkOut = networkSample (sample, run.net, input);
    double out = run.post.process (networkOut, input);
    if (! std::isfinite (out))
    {
        run.net.states.clear();
        run.post.clear();
        out = 0.0;
    }
    return toFlushedFloat (out);
}

// One lane of a paired amplifier's output, settled as processSample settles a single channel's.
[[gnu::always_inline]] inline float ShelfSection::pairedOutput (double out, NetworkRun& run, ShelfAmpPair& amps, int lane) noexcept
{
    if (! std::isfinite (out))
    {
        run.states.clear();
        amps.clearLane (lane);
        out = 0.0;
    }
    return toFlushedFloat (out);
}

[[gnu::always_inline]] inline void ShelfSection::beginRun (NetworkRun& run) const noexcept
{
    run.begin (current, increment, interpolating, state);
}

[[gnu::always_inline]] inline void ShelfSection::endRun (const NetworkRun& run) noexcept
{
    run.end (current, interpolating, state);
}

void ShelfSection::process (float* channel, int count)
{
    beginBlock();
    processRuns (channel, count);
}

[[gnu::always_inline]] inline void ShelfSection::runSamples (float* channel, int count)
{
    Run run;
    beginRun (run.net);
    run.post = amp;
    for (int i = 0; i < count; ++i)
        channel[i] = processSample (channel[i], run);
    endRun (run.net);
    amp = run.post;
}

// The two amplifiers run as the lanes of one vector.
[[gnu::always_inline]] inline void ShelfSection::runPairSamples (ShelfSection& a, ShelfSection& b, float* first,
                                                                 float* second, int count)
{
    NetworkRun runA {}, runB {};
    ShelfAmpPair amps;
    a.beginRun (runA);
    b.beginRun (runB);
    amps.load (a.amp, b.amp);
    for (int i = 0; i < count; ++i)
    {
        double inA, inB;
        const double outA = a.networkSample (first[i], runA, inA);
        const double outB = b.networkSample (second[i], runB, inB);
        const Vec2 out = amps.process (Vec2 { outA, outB }, Vec2 { inA, inB });
        first[i] = pairedOutput (out[0], runA, amps, 0);
        second[i] = pairedOutput (out[1], runB, amps, 1);
    }
    a.endRun (runA);
    b.endRun (runB);
    amps.store (a.amp, b.amp);
}

// The sample loop is a chain of short recursions, bound by their latency: the x86-64-v3 clone
// fuses their multiply-adds.
KORVEL_VECTOR_CLONES
void ShelfSection::processRuns (float* channel, int count)
{
    ControlRateLoop<ShelfSection>::runs (*this, channel, count);
}

// Both channels' recursions in one loop body, so that the processor overlaps the two chains.
KORVEL_VECTOR_CLONES
void ShelfSection::processPair (ShelfSection& a, ShelfSection& b, float* first, float* second, int count)
{
    ControlRateLoop<ShelfSection>::pair (a, b, first, second, count);
}

} // namespace korvel
