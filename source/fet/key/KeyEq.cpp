/*
 * Equalises the key signal with four bands that can be switched and retuned without jumps.
 * update() sets targets, advance() moves the fades by one sample and now and then calls
 * smoothingStep() to glide the parameters, and process() filters with the coefficients current at
 * that moment. Both channels share coefficients and fades but have their own filter states, so
 * advance() belongs once per sample, not once per channel. The low-pass lives in its own slope
 * filter, while its fade and frequency are kept in the band array with the others.
 */
#include "fet/key/KeyEq.h"
#include "dsp/RampTimes.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{

// Distances at which a glide jumps to its target, in the units being smoothed: octaves, dB and ln
// Q. At 1 kHz, 1e-4 octave is about 0.07 Hz.
constexpr double freqSnap = 1e-4;
constexpr double gainSnap = 0.001;
constexpr double qSnap = 1e-4;

// Frequency and Q glide as logarithms, so equal steps are equal ratios. The floors keep the
// logarithm finite for zero or negative input.
double log2Hz (double hz) noexcept { return std::log2 (hz > 5.0 ? hz : 5.0); }
double lnQ (double q) noexcept { return std::log (q > 0.05 ? q : 0.05); }

// One smoothing step of x toward t; true when x changed.
bool approach (double& x, double t, double c, double snap) noexcept
{
    if (x == t)
        return false;
    x += (t - x) * c;
    // An exponential approach would creep on towards its target; the snap ends it with exact
    // equality, which settled() tests for. That last step still returns true, so the filter is
    // designed at the final value.
    if (std::abs (t - x) < snap)
        x = t;
    return true;
}

} // namespace

KeyEq::KeyEq() noexcept
{
    // The update comes first so that prepare() designs the filters from real settings instead of
    // zeroed bands.
    update (FetKeySettings {}, false);
    prepare (fs);
}

void KeyEq::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    enableStep = ramp::step (ramp::slopeSeconds, fs);
    // Coefficient for a 10 ms time constant when applied once every 16 samples, so the 16 must
    // match smoothingInterval. At 48 kHz it is 1 - exp(-16/480), about 0.033.
    smoothCoeff = 1.0 - std::exp (-16.0 / (0.01 * fs));
    sinceSmoothing = 0;
    lp.prepare (fs);
    for (int b = 0; b < lowPass; ++b)
        design (b);
    setLowPass (false);
    clearStates();
}

void KeyEq::setTargets (const FetKeySettings& s) noexcept
{
    bands[lowShelf].log2HzTarget = log2Hz (s.lsHz);
    bands[lowShelf].gainDbTarget = s.lsDb;
    bands[bell].log2HzTarget = log2Hz (s.blHz);
    bands[bell].gainDbTarget = s.blDb;
    bands[bell].lnQTarget = lnQ (s.blQ);
    bands[highShelf].log2HzTarget = log2Hz (s.hsHz);
    bands[highShelf].gainDbTarget = s.hsDb;
    bands[lowPass].log2HzTarget = log2Hz (s.lpHz);
    lpSlope = s.lpSlope;

    bands[lowShelf].target = s.lsOn ? 1.0 : 0.0;
    bands[bell].target = s.blOn ? 1.0 : 0.0;
    bands[highShelf].target = s.hsOn ? 1.0 : 0.0;
    bands[lowPass].target = s.lpOn ? 1.0 : 0.0;
}

void KeyEq::snap (BandState& b) noexcept
{
    b.log2Hz = b.log2HzTarget;
    b.gainDb = b.gainDbTarget;
    b.lnQ = b.lnQTarget;
}

void KeyEq::design (int band) noexcept
{
    auto& b = bands[(std::size_t) band];
    const double hz = std::exp2 (b.log2Hz);
    switch (band)
    {
        case lowShelf: b.coeffs = designKeyLowShelf (hz, b.gainDb, fs); break;
        case bell: b.coeffs = designKeyBell (hz, b.gainDb, std::exp (b.lnQ), fs); break;
        case highShelf: b.coeffs = designKeyHighShelf (hz, b.gainDb, fs); break;
        default: break;
    }
}

void KeyEq::setLowPass (bool allowCrossfade) noexcept
{
    lp.set (std::exp2 (bands[lowPass].log2Hz), lpSlope, allowCrossfade);
}

void KeyEq::update (const FetKeySettings& s, bool running) noexcept
{
    setTargets (s);

    // A band switched on from silence starts at its new settings with fresh states.
    for (int i = 0; i < lowPass; ++i)
    {
        auto& b = bands[(std::size_t) i];
        // The amount is still 0 here, so the jump cannot be heard, and advance() then fades the
        // band in. A band switched back on during its fade-out has an amount above 0 and keeps its
        // states and glide.
        if (b.target > 0.0 && b.amount <= 0.0)
        {
            snap (b);
            design (i);
            b.states = {};
        }
    }
    if (bands[lowPass].target > 0.0 && bands[lowPass].amount <= 0.0)
    {
        bands[lowPass].log2Hz = bands[lowPass].log2HzTarget;
        lp.clearStates();
    }

    if (! running)
    {
        for (int i = 0; i < bandCount; ++i)
        {
            auto& b = bands[(std::size_t) i];
            b.amount = b.target;
            snap (b);
            design (i);
        }
    }

    // A slope change is crossfaded only if the low-pass can be heard. The frequency passed on is
    // the smoothed one, which may still be gliding.
    setLowPass (running && bands[lowPass].amount > 0.0);
}

double KeyEq::largestState() const noexcept
{
    double largest = lp.largestState();
    for (const auto& b : bands)
        for (const auto& s : b.states)
            largest = std::max ({ largest, std::abs (s.s1), std::abs (s.s2) });
    return largest;
}

bool KeyEq::settled() const noexcept
{
    if (lp.crossfading())
        return false;
    for (const auto& b : bands)
    {
        if (b.amount != b.target)
            return false;
        // A silent band may lag behind its targets, since update() snaps it when it is switched
        // on.
        const bool heard = b.amount > 0.0;
        if (heard && (b.log2Hz != b.log2HzTarget || b.gainDb != b.gainDbTarget || b.lnQ != b.lnQTarget))
            return false;
    }
    return true;
}

void KeyEq::advance() noexcept
{
    for (auto& b : bands)
    {
        // Each fade stops exactly on its target. The full-amount test in process() and the
        // equality test in settled() rely on that.
        if (b.amount < b.target)
            b.amount = b.amount + enableStep < b.target ? b.amount + enableStep : b.target;
        else if (b.amount > b.target)
            b.amount = b.amount - enableStep > b.target ? b.amount - enableStep : b.target;
    }
    lp.advance();
    if (++sinceSmoothing >= smoothingInterval)
    {
        sinceSmoothing = 0;
        smoothingStep();
    }
}

void KeyEq::smoothingStep() noexcept
{
    for (int i = 0; i < bandCount; ++i)
    {
        auto& b = bands[(std::size_t) i];
        // Bands that are off and staying off are left alone, which saves redesigning filters
        // nobody hears.
        if (! (b.amount > 0.0 || b.target > 0.0))
            continue;
        bool moved = approach (b.log2Hz, b.log2HzTarget, smoothCoeff, freqSnap);
        if (i == lowPass)
        {
            if (moved)
                setLowPass (false);
            continue;
        }
        // approach() stands to the left of the || so that it always runs. The other way round, a
        // moving frequency would hold up the gain glide.
        moved = approach (b.gainDb, b.gainDbTarget, smoothCoeff, gainSnap) || moved;
        if (i == bell)
            moved = approach (b.lnQ, b.lnQTarget, smoothCoeff, qSnap) || moved;
        if (moved)
            design (i);
    }
}

double KeyEq::process (double x, int channel) noexcept
{
    for (int i = 0; i < lowPass; ++i)
    {
        auto& b = bands[(std::size_t) i];
        if (b.amount > 0.0)
        {
            // The filter runs on the full input even during a fade, so its state is right at any
            // amount. The blend moves from x towards y: with x = 1, y = 0.2 and amount 0.25 the
            // result is 0.8.
            const double y = b.states[(std::size_t) channel].process (b.coeffs, x);
            x = b.amount >= 1.0 ? y : x + (y - x) * b.amount;
        }
    }
    const auto& l = bands[lowPass];
    if (l.amount > 0.0)
    {
        const double y = lp.process (x, channel);
        x = l.amount >= 1.0 ? y : x + (y - x) * l.amount;
    }
    return x;
}

double KeyEq::bandHz (int band) const noexcept { return std::exp2 (bands[(std::size_t) band].log2Hz); }

double KeyEq::bandQ (int band) const noexcept { return std::exp (bands[(std::size_t) band].lnQ); }

void KeyEq::clearStates() noexcept
{
    for (auto& b : bands)
        b.states = {};
    lp.clearStates();
}

} // namespace korvel
