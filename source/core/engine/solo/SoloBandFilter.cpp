/*
 * Filters the output to the soloed band and hides every change behind a fade. process() asks
 * soloBand() for each channel's edges, passes them to update(), which retunes or queues a retune,
 * and then apply() runs the samples. One engage level, shared by both channels, fades between the
 * plain and the filtered signal; separately, each channel crossfades between its two filter sets
 * when the band moves. update() reads engage to choose between the two ways of retuning, so it
 * must run before apply() advances it.
 */
#include "core/engine/solo/SoloBandFilter.h"
#include "dsp/MathConstants.h"
#include "dsp/RampTimes.h"

#include <algorithm>
#include <cmath>

namespace korvel
{
namespace
{
constexpr double sqrt2 = 1.41421356237309504880;

// Maps 0..1 onto 0..1 with zero slope at both ends, so fades start and stop gently: 0.25 gives
// about 0.156.
double smoothstep (double x) noexcept { return (3.0 - 2.0 * x) * x * x; }
} // namespace

double SoloBandFilter::Section::process (double x) noexcept
{
    const double y = state.process (coeffs, x);
    if (! std::isfinite (y))
    {
        // A non-finite value left in the state would spoil every later sample; clearing it lets
        // the section recover with the next finite input.
        clear();
        return 0.0;
    }
    return y;
}

// Sets coefficients only and keeps the filter states; callers clear them where old memory would be
// heard.
void SoloBandFilter::FilterSet::design (double sampleRate, double hp, double lp) noexcept
{
    hpHz = hp;
    lpHz = lp;
    const auto butterworth = [sampleRate] (double hz, bool high, std::array<Section, 2>& sections) {
        // hz must stay below half the sample rate, where the tangent has its pole. At the 0.45
        // limit k is about 6.31.
        const double k = std::tan (pi * hz / sampleRate);
        const double norm = 1.0 / (1.0 + sqrt2 * k + k * k);
        // These scale the numerator to unity gain in the passband. Each section is 3 dB down at
        // the edge, so the equal pair is 6 dB down there.
        const double gain = high ? norm : k * k * norm;
        for (auto& s : sections)
            s.coeffs = { gain, (high ? -2.0 : 2.0) * gain, gain, 2.0 * (k * k - 1.0) * norm, (1.0 - sqrt2 * k + k * k) * norm };
    };
    // A zero edge leaves the old coefficients in place; process() skips that filter by its stored
    // frequency.
    if (hp > 0.0)
        butterworth (hp, true, highPass);
    if (lp > 0.0)
        butterworth (lp, false, lowPass);
}

double SoloBandFilter::FilterSet::process (double x) noexcept
{
    if (hpHz > 0.0)
        x = highPass[1].process (highPass[0].process (x));
    if (lpHz > 0.0)
        x = lowPass[1].process (lowPass[0].process (x));
    return x;
}

void SoloBandFilter::FilterSet::clear() noexcept
{
    for (auto* sections : { &highPass, &lowPass })
        for (auto& s : *sections)
            s.clear();
}

double SoloBandFilter::Channel::process (double x, double sampleRate, double step) noexcept
{
    double y = sets[(size_t) active].process (x);
    if (crossfade < 1.0)
    {
        // The outgoing set keeps running on the same input, so its output stays continuous until
        // its weight reaches zero.
        const double old = sets[(size_t) (1 - active)].process (x);
        crossfade = std::min (crossfade + step, 1.0);
        y = old + smoothstep (crossfade) * (y - old);
        // The set that has just faded in becomes the outgoing one, and the spare is redesigned for
        // the waiting band. This sample is already entirely the faded-in set's, so the next
        // crossfade starts without a jump.
        if (crossfade >= 1.0 && pending)
        {
            active = 1 - active;
            auto& next = sets[(size_t) active];
            next.design (sampleRate, pendingHp, pendingLp);
            next.clear();
            pending = false;
            crossfade = 0.0;
        }
    }
    return y;
}

// Forgets signal history and any fade or waiting band, but keeps both designs.
void SoloBandFilter::Channel::startClean() noexcept
{
    for (auto& set : sets)
        set.clear();
    crossfade = 1.0;
    pending = false;
}

void SoloBandFilter::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    rampStep = ramp::step (ramp::slopeSeconds, fs);
    engage = 0.0;
    // Drops the designs as well, since their coefficients belong to the old sample rate. The
    // stored edges return to 0, so the next real edge is seen as a change and designed anew.
    lanes = {};
}

void SoloBandFilter::reset() noexcept
{
    engage = 0.0;
    for (auto& lane : lanes)
        lane.startClean();
}

double SoloBandFilter::limitEdge (double hz) const noexcept
{
    // Zero stays zero because it means no edge. At 44100 Hz, 5 becomes 10 and 30000 becomes 19845.
    return hz > 0.0 ? std::min (maxEdgeRatio * fs, std::max (hz, minEdgeHz)) : 0.0;
}

void SoloBandFilter::process (float* const* channels, int numChannels, int numSamples,
                              float solo, float mode, const std::array<ChannelParams, 2>& sets, bool bypass) noexcept
{
    const int count = std::clamp (numChannels, 0, 2);
    const SoloBandRange first = soloBand (solo, mode, sets, 0);
    const bool active = ! bypass && first.ok;
    // When solo ends or bypass starts, the edges are left alone, so the fade-out still uses the
    // last band.
    if (active)
    {
        for (int l = 0; l < count; ++l)
        {
            const SoloBandRange band = l == 0 ? first : soloBand (solo, mode, sets, l);
            update (l, limitEdge (band.hpHz), limitEdge (band.lpHz));
        }
    }
    apply (channels, count, numSamples, active);
}

void SoloBandFilter::update (int channel, double hpHz, double lpHz) noexcept
{
    if (channel < 0 || channel > 1)
        return;
    Channel& lane = lanes[(size_t) channel];
    FilterSet& current = lane.sets[(size_t) lane.active];
    const bool same = hpHz == current.hpHz && lpHz == current.lpHz;

    if (engage <= 0.0)
    {
        // Nothing audible yet: retune in place.
        lane.pending = false;
        lane.crossfade = 1.0;
        if (! same)
            current.design (fs, hpHz, lpHz);
    }
    else if (lane.pending)
    {
        // The current set is the one fading in. If the request has come back to its band, the
        // waiting one is dropped; otherwise the newest edges replace it, so at most one band
        // waits.
        lane.pending = ! same;
        lane.pendingHp = hpHz;
        lane.pendingLp = lpHz;
    }
    else if (same)
    {
        return;
    }
    else if (lane.crossfade < 1.0)
    {
        // One crossfade at a time: the newest band waits for the running one.
        lane.pending = true;
        lane.pendingHp = hpHz;
        lane.pendingLp = lpHz;
    }
    else
    {
        // The spare set takes over with the new band, starting from silence at zero weight, while
        // the previous set fades out.
        lane.active = 1 - lane.active;
        FilterSet& next = lane.sets[(size_t) lane.active];
        next.design (fs, hpHz, lpHz);
        next.clear();
        lane.crossfade = 0.0;
    }
}

void SoloBandFilter::apply (float* const* channels, int numChannels, int numSamples, bool active) noexcept
{
    // Fully disengaged and not wanted, the samples stay untouched. On a new start the states still
    // hold signal from the last use, so they are cleared first.
    if (engage <= 0.0)
    {
        if (! active)
            return;
        for (auto& lane : lanes)
            lane.startClean();
    }

    const int count = std::clamp (numChannels, 0, 2);
    const double target = active ? 1.0 : 0.0;
    double last = engage;
    for (int i = 0; i < count; ++i)
    {
        Channel& lane = lanes[(size_t) i];
        float* data = channels[i];
        // Each channel starts from the same engage level, which is stored only after the loop, so
        // both fade in step.
        double b = engage;
        for (int s = 0; s < numSamples; ++s)
        {
            b = active ? std::min (b + rampStep, target) : std::max (b - rampStep, target);
            // Also guards the plain part of the mix, which would otherwise carry a NaN past the
            // filters.
            const double e = std::isfinite (data[s]) ? (double) data[s] : 0.0;
            const double g = lane.process (e, fs, rampStep);
            data[s] = (float) (e + smoothstep (b) * (g - e));
        }
        last = b;
    }
    engage = last;
}

const SoloBandFilter::FilterSet& SoloBandFilter::activeSet (int channel) const noexcept
{
    const Channel& lane = lanes[(size_t) std::clamp (channel, 0, 1)];
    return lane.sets[(size_t) lane.active];
}

} // namespace korvel
