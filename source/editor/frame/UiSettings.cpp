/*
 * Reads the editor's settings from a state tree and writes changes back through the processor.
 * Numeric settings pass through readNumber, which replaces missing or non-finite values, and are
 * then limited to what the editor accepts. The switches are read directly as booleans with their
 * own defaults.
 */
#include "editor/frame/UiSettings.h"

#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/StateFormat.h"

#include "editor/bar/EngineModes.h"
#include "editor/display/CurveGeometry.h"
#include "editor/frame/DesignLayout.h"

#include <cmath>

namespace korvel::uisettings
{
namespace
{
double readNumber (const juce::ValueTree& state, const juce::Identifier& name, double fallback)
{
    if (! state.hasProperty (name))
        return fallback;
    // Text from a project file goes through the loader's exponent clamp, as parameter values do.
    const auto& stored = state.getProperty (name);
    const double v = stored.isString() ? stateformat::clampExponent (stored.toString()).getDoubleValue() : (double) stored;
    // Infinity and NaN are replaced here, so the callers limit and round a finite number.
    return std::isfinite (v) ? v : fallback;
}
} // namespace

double readScale (const juce::ValueTree& state)
{
    // A stored scale outside the limits moves to the nearer limit; the default is used only when
    // readNumber falls back.
    return juce::jlimit (layout::minScale, layout::maxScale, readNumber (state, uiScale, layout::defaultScale));
}

double readDbRange (const juce::ValueTree& state)
{
    return curve::clampDbRange (readNumber (state, dbRange, curve::defaultDbRange));
}

bool readDots (const juce::ValueTree& state)
{
    return (bool) state.getProperty (dots, false);
}

bool readSteps (const juce::ValueTree& state)
{
    return (bool) state.getProperty (steps, false);
}

bool readAnalyzer (const juce::ValueTree& state)
{
    return (bool) state.getProperty (analyzer, true);
}

RoutingMode readUnlinkMode (const juce::ValueTree& state)
{
    // The fallback is a choice number too, so a missing property and a stored one take the same
    // path.
    const int stored = juce::roundToInt (readNumber (state, unlinkMode, modes::choiceOf (RoutingMode::dual)));
    // Choices below dual are raised to it, which keeps a lower stored number from selecting
    // another mode.
    return modes::routingFromChoice (juce::jmax (modes::choiceOf (RoutingMode::dual), stored));
}

void write (KorvelProcessor& processor, const juce::Identifier& name, const juce::var& value)
{
    processor.setStateProperty (name, value);
}
} // namespace korvel::uisettings
