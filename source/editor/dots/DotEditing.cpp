/*
 * Turns mouse input on the band dots into parameter changes and builds the scene that shows them.
 * Positions are not stored: hit tests and painting both recompute them from the current parameters
 * and the curves in the view. A press records the dot, its channel and its starting values; a drag
 * works out every new value from those and the total distance moved, so rounding and clamping do
 * not add up. The drag opens its host gestures once it passes the threshold, and they stay open
 * until release, clear, a new press on a dot or destruction. Wheel and double-click edits are
 * complete gestures of their own.
 */
#include "editor/dots/DotEditing.h"

#include "core/plugin/ParameterLayout.h"
#include "core/plugin/ParameterWrite.h"
#include "editor/display/CurveGeometry.h"
#include "editor/dots/DotPill.h"

#include <cmath>
#include <limits>

namespace korvel
{

namespace
{
using dots::definition;
using dots::none;

// Inside a gesture already begun: only an actual change reaches the host.
void setPlainIfChanged (juce::RangedAudioParameter* p, double value)
{
    if (p != nullptr)
        moveParameter (*p, p->convertTo0to1 ((float) value), AsGesture::no);
}

// A single change as one complete gesture; no gesture at all when nothing changes.
void changeInOneGesture (juce::RangedAudioParameter* p, double value)
{
    if (p != nullptr)
        moveParameter (*p, p->convertTo0to1 ((float) value), AsGesture::yes);
}

double clampToRange (int param, double value)
{
    const auto& s = definition (param);
    return juce::jlimit (s.min, s.max, value);
}

const char* choiceText (int param, float plainValue)
{
    const auto& s = definition (param);
    return s.choices.items[choiceIndex (plainValue, s)];
}

// The choice nearest to a frequency on the log axis; the first of two equally near.
int nearestChoice (int param, double hz)
{
    // Distances are compared as ratios. With choices at 50 and 200 Hz and a target of 110 Hz,
    // |ln(50/110)| is 0.79 and |ln(200/110)| is 0.60, so 200 wins although 50 is nearer in Hz.
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int i = 0; i < definition (param).choices.count; ++i)
    {
        const double d = std::abs (std::log (dots::choiceFrequency (param, i) / hz));
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

double amountStep (double value, bool steps)
{
    constexpr double stepsPerUnit = 2.0; // STEPS: half-unit detents, as on the knobs
    // With steps on, 3.3 becomes round(6.6) / 2 = 3.5.
    return steps ? std::round (value * stepsPerUnit) / stepsPerUnit : value;
}

} // namespace

DotEditing::DotEditing (juce::AudioProcessorValueTreeState& s)
    : state (s)
{}

DotEditing::~DotEditing()
{
    endGestures();
}

juce::RangedAudioParameter* DotEditing::parameter (int channel, int index) const
{
    // `none` marks a control the band does not have. The null result is tolerated by the setters,
    // beginGesture and plain, so callers can pass table entries without checking them.
    if (index == none)
        return nullptr;
    return state.getParameter (channelParamId (channel, index));
}

// Converts the host's 0 to 1 value into the parameter's own units: an index for choices, Hz or dB
// for continuous controls. A control that does not exist reads as 0.
float DotEditing::plain (int channel, int index) const
{
    auto* p = parameter (channel, index);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

std::array<juce::Point<float>, 8> DotEditing::eqPositions (const DotView& view) const
{
    std::array<double, 8> hz {};
    for (size_t i = 0; i < hz.size(); ++i)
    {
        const int param = dots::eqDots[i].frequency;
        hz[i] = dots::choiceFrequency (param, choiceIndex (plain (view.channel, param), definition (param)));
    }
    // Stands in for a missing curve; curveValueAt then gives 0 dB, so the dots line up on the 0 dB
    // level.
    static const std::vector<float> noCurve;
    return dots::eqDotPositions (hz, view.response != nullptr ? *view.response : noCurve, view.dbRange);
}

std::array<juce::Point<float>, 5> DotEditing::keyPositions (const DotView& view) const
{
    std::array<dots::KeyBand, 5> bands;
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& dot = dots::keyDots[i];
        bands[i].hz = plain (view.channel, dot.frequency);
        bands[i].on = plain (view.channel, dot.onSwitch) >= 0.5f;
        // Bands without a gain control leave gainDb empty, and the geometry then uses 0 dB for
        // them when they are off.
        if (dot.gain != none)
            bands[i].gainDb = plain (view.channel, dot.gain);
    }
    static const std::vector<float> noCurve;
    return dots::keyDotPositions (bands, view.keyCurve != nullptr ? *view.keyCurve : noCurve, view.dbRange);
}

DotEditing::Dot DotEditing::dotAt (const DotView& view, juce::Point<float> p) const
{
    // KEY mode takes precedence over the dots view. A miss gives row -1, which compares equal to
    // any other miss whatever its `key` flag.
    if (view.keyMode())
        return { dots::hitTest (keyPositions (view), p), true };
    if (view.dotsView)
        return { dots::hitTest (eqPositions (view), p), false };
    return {};
}

bool DotEditing::hover (const DotView& view, juce::Point<float> p)
{
    const auto now = dotAt (view, p);
    // Moving about within one dot, or over empty space, needs no repaint.
    if (now == hovered)
        return false;
    hovered = now;
    return true;
}

void DotEditing::leave()
{
    // During a drag the pointer may leave the display, and the dot stays highlighted until
    // release.
    if (! pressed.dot.exists())
        hovered = {};
}

void DotEditing::press (const DotView& view, juce::Point<float> p, bool altHeld)
{
    const auto dot = dotAt (view, p);
    if (! dot.exists())
        return;

    // Closes gestures left over from a press that was never released, before its record is
    // overwritten. No new gesture starts here, so a plain click changes no parameter and sends
    // nothing to the host.
    endGestures();
    pressed = {};
    pressed.dot = dot;
    pressed.channel = view.channel;
    pressed.at = p;
    pressed.alt = altHeld;
    moved = false;

    const int ch = view.channel;
    if (dot.key)
    {
        const auto& band = dots::keyDots[(size_t) dot.row];
        pressed.frequency = plain (ch, band.frequency);
        pressed.amount = band.gain != none ? plain (ch, band.gain) : 0.0f;
    }
    else
    {
        const auto& band = dots::eqDots[(size_t) dot.row];
        // The dot's own x, not the pointer's, is the starting point, so grabbing a dot off-centre
        // does not make its frequency jump.
        pressed.dotX = eqPositions (view)[(size_t) dot.row].x;
        pressed.frequency = plain (ch, band.frequency);
        pressed.amount = plain (ch, band.boost);
        pressed.atten = plain (ch, band.atten);
    }
}

void DotEditing::beginGesture (juce::RangedAudioParameter* p)
{
    // There are three slots, enough for the frequency, boost and attenuation of an equaliser dot.
    // A null parameter takes no slot.
    if (p == nullptr || numGestures >= (int) gestures.size())
        return;
    p->beginChangeGesture();
    // The pointer is kept so that endGestures closes exactly what was opened, even if the view or
    // channel has changed since.
    gestures[(size_t) numGestures++] = p;
}

void DotEditing::endGestures()
{
    for (int i = 0; i < numGestures; ++i)
        gestures[(size_t) i]->endChangeGesture();
    numGestures = 0;
}

void DotEditing::drag (const DotView& view, juce::Point<float> p, bool shiftHeld)
{
    const auto dot = pressed.dot;
    if (! dot.exists())
        return;

    const auto delta = p - pressed.at;
    if (! moved)
    {
        // A move of (2, 2) is 2.83 units long and is ignored; (3, 0) starts the drag. After that
        // `moved` stays set, so going back to the starting point restores the starting values.
        if (delta.getDistanceFromOrigin() < dragThreshold)
            return;
        moved = true;
        // The channel comes from the press, not from the current view, so selecting the other set
        // in mid-drag does not redirect the edit.
        const int ch = pressed.channel;
        if (dot.key)
        {
            const auto& band = dots::keyDots[(size_t) dot.row];
            // Dragging a key dot switches its band on. This is finished as its own gesture before
            // those of the drag begin.
            changeInOneGesture (parameter (ch, band.onSwitch), 1.0);
            beginGesture (parameter (ch, band.frequency));
            beginGesture (parameter (ch, band.gain));
        }
        else
        {
            const auto& band = dots::eqDots[(size_t) dot.row];
            beginGesture (parameter (ch, band.frequency));
            beginGesture (parameter (ch, band.boost));
            beginGesture (parameter (ch, band.atten));
        }
    }

    if (dot.key)
        dragKey (delta, shiftHeld, view.dbRange);
    else
        dragEq (delta, shiftHeld, view.steps);
}

void DotEditing::dragEq (juce::Point<float> delta, bool shift, bool steps)
{
    const auto& band = dots::eqDots[(size_t) pressed.dot.row];
    const int ch = pressed.channel;

    const double target = dots::frequencyAtX (pressed.dotX + delta.x);
    // The plain value of a stepped frequency is its choice index, so the index is written, not Hz.
    // Shift does not slow this axis.
    setPlainIfChanged (parameter (ch, band.frequency), nearestChoice (band.frequency, target));
    if (band.isFilter())
        return;

    // 220 units of drag cover the knobs' whole scale.
    constexpr double unitsForFullScale = 220.0;
    const auto& knob = definition (band.boost != none ? band.boost : band.atten);
    // y grows downwards, hence the minus sign. On a knob from 0 to 10, dragging 44 units up gives
    // 44 * 10 / 220 = 2, or 0.5 with Shift.
    const double a = -delta.y * (knob.max - knob.min) / unitsForFullScale * (shift ? 0.25 : 1.0);
    const auto set = [&] (int param, double value) { setPlainIfChanged (parameter (ch, param), amountStep (clampToRange (param, value), steps)); };

    // The branch is chosen from the values at the press, so it cannot switch while the dot is
    // being dragged. Attenuation moves against `a`, so dragging up reduces it. If boost and
    // attenuation were both above zero at the press, only boost moves, or only attenuation when
    // Alt was held.
    const double boost = pressed.amount, atten = pressed.atten;
    if (band.hasOnlyAtten() || (band.hasBoth() && pressed.alt))
        set (band.atten, atten - a);
    else if (band.hasOnlyBoost() || (boost > 0.0 && atten > 0.0))
        set (band.boost, boost + a);
    else
    {
        // Up boosts, down attenuates: one bipolar amount through zero.
        const double h = boost - atten + a;
        // Starting from boost 2 and attenuation 0, a downward drag with a = -3 gives h = -1: boost
        // becomes 0 and attenuation 1. Both are written each time, so the side that was left
        // returns to zero.
        set (band.boost, juce::jmax (h, 0.0));
        set (band.atten, juce::jmax (-h, 0.0));
    }
}

void DotEditing::dragKey (juce::Point<float> delta, bool shift, double dbRange)
{
    const auto& band = dots::keyDots[(size_t) pressed.dot.row];
    const int ch = pressed.channel;
    const double k = shift ? 0.25 : 1.0;

    // The offset is added on the frequency axis and then converted back to Hz, so equal drags give
    // equal frequency ratios. Unlike for equaliser dots, Shift slows both axes.
    const double hz = dots::frequencyAtX (curve::xForFrequency (pressed.frequency) + k * delta.x);
    setPlainIfChanged (parameter (ch, band.frequency), clampToRange (band.frequency, hz));

    if (band.gain != none)
    {
        // The dot follows the pointer on the level axis.
        const double gain = pressed.amount - k * delta.y * 2.0 * dbRange / (2.0 * curve::halfSpan);
        // Moving up by halfSpan units adds dbRange dB, so the zoom of the view sets how far a drag
        // reaches.
        setPlainIfChanged (parameter (ch, band.gain), clampToRange (band.gain, gain));
    }
}

void DotEditing::release()
{
    endGestures();
    // With no pressed dot, further drag calls return at once. The highlight comes back with the
    // next hover.
    pressed.dot = {};
    hovered = {};
    moved = false;
}

void DotEditing::clear()
{
    release();
}

bool DotEditing::doubleClick (const DotView& view, juce::Point<float> p)
{
    const auto dot = dotAt (view, p);
    if (! dot.exists())
        return false;

    const int ch = view.channel;
    if (dot.key)
    {
        auto* on = parameter (ch, dots::keyDots[(size_t) dot.row].onSwitch);
        // Switches read as on from 0.5 upwards; a double-click on a key dot toggles its band and
        // leaves frequency and gain alone.
        changeInOneGesture (on, plain (ch, dots::keyDots[(size_t) dot.row].onSwitch) >= 0.5f ? 0.0 : 1.0);
        return true;
    }

    const auto& band = dots::eqDots[(size_t) dot.row];
    if (band.isFilter())
    {
        changeInOneGesture (parameter (ch, band.frequency), definition (band.frequency).defaultValue);
        return true;
    }
    // Sets the band flat but keeps its frequency; a control the band lacks is null and is skipped.
    changeInOneGesture (parameter (ch, band.boost), 0.0);
    changeInOneGesture (parameter (ch, band.atten), 0.0);
    return true;
}

bool DotEditing::wheel (const DotView& view, juce::Point<float> p, float deltaY)
{
    const auto dot = dotAt (view, p);
    if (! dot.exists())
        return false;

    // Only the direction counts: 0.1 and 3.0 are both one step. A zero delta over a dot still
    // returns true, so the event is taken without an edit.
    const int step = deltaY > 0.0f ? 1 : (deltaY < 0.0f ? -1 : 0);
    if (step == 0)
        return true;
    if (dot.key)
        wheelKey (view.channel, dot.row, step);
    else
        wheelEq (view.channel, dot.row, step);
    return true;
}

void DotEditing::wheelEq (int ch, int row, int step)
{
    constexpr double amountPerStep = 0.5;
    const auto& band = dots::eqDots[(size_t) row];
    const auto nudge = [&] (int param, double by) { changeInOneGesture (parameter (ch, param), clampToRange (param, plain (ch, param) + by)); };

    // Bandwidth comes first, so on bands that have it the wheel leaves the boost alone. Filters
    // move by one frequency choice. For attenuation-only bands the sign is reversed, so that wheel
    // up means less attenuation.
    if (band.bandwidth != none)
        nudge (band.bandwidth, amountPerStep * step);
    else if (band.isFilter())
        nudge (band.frequency, step);
    else if (band.hasOnlyAtten())
        nudge (band.atten, -amountPerStep * step);
    else
        nudge (band.boost, amountPerStep * step);
}

void DotEditing::wheelKey (int ch, int row, int step)
{
    constexpr double gainPerStep = 0.5;
    // qDown is 1 / 1.15, so a step up and a step down cancel out: 1.0 goes to 1.15 and back to
    // about 1.0, unless the range limit was reached.
    constexpr double qUp = 1.15, qDown = 0.86956525;
    const auto& band = dots::keyDots[(size_t) row];

    if (band.hasQ())
    {
        const double q = plain (ch, band.shape) * (step > 0 ? qUp : qDown);
        changeInOneGesture (parameter (ch, band.shape), clampToRange (band.shape, q));
    }
    else if (band.hasSlope())
    {
        // The slope is a choice, so the step is added to its index and clamped to the first or
        // last entry.
        const int index = choiceIndex (plain (ch, band.shape), definition (band.shape)) + step;
        changeInOneGesture (parameter (ch, band.shape), clampToRange (band.shape, index));
    }
    else if (band.gain != none)
    {
        changeInOneGesture (parameter (ch, band.gain), clampToRange (band.gain, plain (ch, band.gain) + gainPerStep * step));
    }
}

juce::String DotEditing::pillText (int ch, Dot dot) const
{
    if (! dot.exists())
        return {};
    if (dot.key)
    {
        const auto& band = dots::keyDots[(size_t) dot.row];
        dots::KeyReading r;
        // Controls the band does not have are read as 0 here; the band is passed along with the
        // reading.
        r.hz = plain (ch, band.frequency);
        r.gainDb = plain (ch, band.gain);
        r.shape = plain (ch, band.shape);
        r.on = plain (ch, band.onSwitch) >= 0.5f;
        return dots::keyPillText (band, r);
    }
    const auto& band = dots::eqDots[(size_t) dot.row];
    dots::EqReading r;
    r.frequencyChoice = choiceText (band.frequency, plain (ch, band.frequency));
    r.boost = plain (ch, band.boost);
    r.atten = plain (ch, band.atten);
    r.bandwidth = plain (ch, band.bandwidth);
    return dots::eqPillText (band, r);
}

bool DotEditing::isActive (const DotView& view, Dot dot) const
{
    const int ch = view.channel;
    // Key dots follow their own switch only; bypass and solo are tested further down and do not
    // dim them.
    if (dot.key)
        return plain (ch, dots::keyDots[(size_t) dot.row].onSwitch) >= 0.5f;

    const auto& band = dots::eqDots[(size_t) dot.row];
    if (view.bypass)
        return false;
    // While a section is soloed its group decides and the in switch is ignored: with soloSection
    // 1, a dot of group 1 is active even if its section is switched out, provided its EQ switch is
    // on.
    const bool playing = view.soloSection < 0 ? plain (ch, band.inSwitch) >= 0.5f : view.soloSection == band.group;
    return playing && plain (ch, band.eqSwitch) >= 0.5f;
}

DotScene DotEditing::scene (const DotView& view) const
{
    DotScene scene;
    if (! view.keyMode() && ! view.dotsView)
        return scene;

    const bool key = view.keyMode();
    std::vector<juce::Point<float>> at;
    if (key)
    {
        const auto p = keyPositions (view);
        at.assign (p.begin(), p.end());
    }
    else
    {
        const auto p = eqPositions (view);
        at.assign (p.begin(), p.end());
    }

    scene.channel = view.channel;
    for (size_t row = 0; row < at.size(); ++row)
    {
        const Dot dot { (int) row, key };
        DotScene::Mark mark;
        mark.at = at[row];
        mark.name = key ? dots::keyDots[row].shortName : dots::eqDots[row].shortName;
        mark.active = isActive (view, dot);
        mark.filter = key ? dots::keyDots[row].isFilter : dots::eqDots[row].isFilter();
        mark.lifted = dot == hovered || dot == pressed.dot;
        scene.marks.push_back (mark);
    }

    const auto shown = pressed.dot.exists() ? pressed.dot : hovered;
    // The hovered or pressed dot may date from before KEY mode was toggled. Without the `key`
    // test, equaliser row 7 would index past the five key positions.
    if (shown.exists() && shown.key == key)
    {
        scene.pillText = pillText (view.channel, shown);
        scene.pillAt = at[(size_t) shown.row];
    }
    return scene;
}

} // namespace korvel
