/*
 * Shapes the signal that drives the compressor's detector: a high-pass, then the equaliser, then a
 * fixed three-section tilt. setSettings() chooses targets, and advance() moves the blend amounts
 * for the path and its source a step at a time. process() returns the filtered sample alone; the
 * blend amounts are not applied there. Filter states are kept per channel, while settings and
 * fades are shared. keyResponseDb() stands apart and computes a curve straight from settings,
 * without touching any running state.
 */
#include "fet/key/KeyPath.h"
#include "dsp/MathConstants.h"
#include "dsp/RampTimes.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

namespace
{

// (zero, pole) pairs of the tilt sections, Hz, and the trim that centres it.
constexpr double punchZeroHz[3] { 35.2, 268.8, 1207.7 };
constexpr double punchPoleHz[3] { 98.9, 464.0, 3413.3 };
// Each section has a gain of 1 at 0 Hz and rises to roughly pole over zero, together about 13.7.
// The trim turns that into about -11.4 dB at the bottom and +11.3 dB at the top.
constexpr double punchTrim = 0.2692465;

} // namespace

void PunchTilt::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    const double cap = 0.49 * fs;
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        // Both corners are held below half the sample rate, so the tangents stay finite and
        // positive at low rates too.
        const double fz = punchZeroHz[i] < cap ? punchZeroHz[i] : cap;
        const double fp = punchPoleHz[i] < cap ? punchPoleHz[i] : cap;
        // Bilinear transform of a first-order section, with the tangent placing zero and pole at
        // their exact frequencies. The coefficients are stored as b0, b1 and a1.
        const double invTz = 1.0 / std::tan (pi * fz / fs);
        const double k = 1.0 / std::tan (pi * fp / fs);
        sections[i] = { (invTz + 1.0) / (k + 1.0), (1.0 - invTz) / (k + 1.0), (1.0 - k) / (k + 1.0) };
    }
    clearStates();
}

double PunchTilt::process (double x, int channel) noexcept
{
    auto& st = states[(std::size_t) channel];
    for (std::size_t i = 0; i < sections.size(); ++i)
    {
        const auto& c = sections[i];
        // st holds the section's previous input and output. Both are needed for y, so they may be
        // overwritten only after it is computed.
        const double y = c.b0 * x + c.b1 * st[i][0] - c.a1 * st[i][1];
        st[i][0] = x;
        st[i][1] = y;
        x = y;
    }
    return x * punchTrim;
}

void PunchTilt::clearStates() noexcept
{
    states = {};
}

double PunchTilt::magnitude (double f) const noexcept
{
    const double w = 2.0 * pi * f / fs;
    const double c = std::cos (w), s = std::sin (w);
    double m = punchTrim;
    for (const auto& sec : sections)
    {
        const double nr = sec.b0 + sec.b1 * c, ni = -sec.b1 * s;
        const double dr = 1.0 + sec.a1 * c, di = -sec.a1 * s;
        m *= std::sqrt ((nr * nr + ni * ni) / (dr * dr + di * di));
    }
    return m;
}

FetKeyPath::FetKeyPath() noexcept
{
    prepare (fs);
}

void FetKeyPath::prepare (double sampleRate) noexcept
{
    fs = sampleRate;
    blendStep = ramp::step (ramp::switchSeconds, fs);
    sidechain.prepare (fs);
    eq.prepare (fs);
    punch.prepare (fs);
    // Applied as not running, so that the amounts jump to their targets before reset() clears the
    // filters.
    setSettings (keySettings, false);
    reset();
}

bool FetKeyPath::setSettings (const FetKeySettings& s, bool running) noexcept
{
    keySettings = s;
    const bool scfOn = s.scfHz > 0.0;
    // While off the high-pass still holds a valid design, ready for switching on.
    sidechain.set (scfOn ? s.scfHz : 1000.0, s.hpSlope, running && scfOn);
    eq.update (s, running);

    // Kept because the next line overwrites target, and the check further down has to recognise
    // the change from off to on.
    const double previousTarget = target;
    target = needed (s) ? 1.0 : 0.0;
    sourceTarget = s.externalKey ? 1.0 : 0.0;
    if (! running)
    {
        amount = target;
        source = sourceTarget;
        return false;
    }
    // The result is true only when the path starts from complete silence. If it is switched on
    // again during its fade-out, amount is above 0, the filters hold live history and the blend
    // simply turns round.
    if (target > 0.0 && previousTarget <= 0.0 && amount <= 0.0)
    {
        // Start from the main path's history so the blend begins without a transient.
        sidechain.clearStates();
        sidechain.endCrossfade();
        punch.clearStates();
        return true;
    }
    return false;
}

void FetKeyPath::reset() noexcept
{
    amount = target;
    source = sourceTarget;
    sidechain.clearStates();
    sidechain.endCrossfade();
    // Ends the equaliser's fades and glides at their targets; clearing its states alone would
    // leave them half way.
    eq.update (keySettings, false);
    eq.clearStates();
    punch.clearStates();
}

double PunchTilt::largestState() const noexcept
{
    double largest = 0.0;
    for (const auto& channel : states)
        for (const auto& section : channel)
            largest = std::max ({ largest, std::abs (section[0]), std::abs (section[1]) });
    return largest;
}

double FetKeyPath::largestState() const noexcept
{
    return std::max ({ sidechain.largestState(), eq.largestState(), punch.largestState() });
}

bool FetKeyPath::settled() const noexcept
{
    // Compares for exact equality, which works because advance() clamps each blend onto its
    // target.
    return amount == target && source == sourceTarget && ! sidechain.crossfading() && eq.settled();
}

void FetKeyPath::advance() noexcept
{
    if (amount < target)
        amount = amount + blendStep < target ? amount + blendStep : target;
    else if (amount > target)
        amount = amount - blendStep > target ? amount - blendStep : target;
    if (source < sourceTarget)
        source = source + blendStep < sourceTarget ? source + blendStep : sourceTarget;
    else if (source > sourceTarget)
        source = source - blendStep > sourceTarget ? source - blendStep : sourceTarget;
    // The two blends above move even while the path is inactive, so a source change completes
    // either way. Only the filters' own fades wait.
    if (! active())
        return;
    sidechain.advance();
    // The equaliser may be advanced only while one of its bands is on or fading.
    if (eq.active())
        eq.advance();
}

double FetKeyPath::process (double x, int channel) noexcept
{
    // The tests use the settings directly, so the high-pass and the tilt switch in or out at once,
    // whereas the equaliser fades its own bands.
    if (keySettings.scfHz > 0.0)
        x = sidechain.process (x, channel);
    if (eq.active())
        x = eq.process (x, channel);
    if (keySettings.punch)
        x = punch.process (x, channel);
    return x;
}

double keyResponseDb (const FetKeySettings& s, double f, double fs) noexcept
{
    // Sections in series multiply, so their order does not matter here. Bands count fully or not
    // at all, at their set values rather than the gliding ones, and the tilt is not part of the
    // curve.
    double m = 1.0;
    if (s.scfHz > 0.0)
        m *= SlopeFilter::magnitude (SlopeFilter::Mode::highPass, s.scfHz, s.hpSlope, f, fs);
    if (s.lsOn)
        m *= keyBiquadMagnitude (designKeyLowShelf (s.lsHz, s.lsDb, fs), f, fs);
    // The same lower limit for Q as in the equaliser, so the curve matches the filter and the
    // design never divides by zero.
    if (s.blOn)
        m *= keyBiquadMagnitude (designKeyBell (s.blHz, s.blDb, s.blQ > 0.05 ? s.blQ : 0.05, fs), f, fs);
    if (s.hsOn)
        m *= keyBiquadMagnitude (designKeyHighShelf (s.hsHz, s.hsDb, fs), f, fs);
    if (s.lpOn)
        m *= SlopeFilter::magnitude (SlopeFilter::Mode::lowPass, s.lpHz, s.lpSlope, f, fs);
    // The floor keeps the logarithm finite where the response vanishes; the lowest result is -180
    // dB.
    return 20.0 * std::log10 (m > 1e-9 ? m : 1e-9);
}

} // namespace korvel
