#pragma once

// The rules behind the bar and strip buttons whose state follows a parameter or a mode.

#include "core/parameters/ParameterTable.h"
#include "editor/bar/EngineModes.h"
#include "editor/display/CurveGeometry.h"

namespace korvel::barrules
{
// A listen or solo button: pressing the lit value turns it off, any other value takes its place.
inline constexpr int toggledChoice (int current, int buttonValue) noexcept
{
    return current == buttonValue ? 0 : buttonValue;
}

// Soloing the shelves solos both, so it lights the LOW and HIGH buttons alike.
inline constexpr bool soloButtonLit (int buttonValue, int solo) noexcept
{
    return solo == buttonValue
        || (solo == soloChoice::shelves && (buttonValue == soloChoice::low || buttonValue == soloChoice::high));
}

// The dB-range button steps from the default to the widest, the narrowest and back.
inline constexpr double nextDbRange (double range) noexcept
{
    using namespace curve;
    return range < 0.5 * (minDbRange + defaultDbRange) ? defaultDbRange
        : range < 0.5 * (defaultDbRange + maxDbRange)  ? maxDbRange
                                                       : minDbRange;
}

// The set a strip's "KEY" button edits: in Stereo both strips show L/M.
inline constexpr int keySetForStrip (int strip, RoutingMode mode) noexcept
{
    return modes::isLinked (mode) ? 0 : strip;
}

inline constexpr bool keyButtonLit (int strip, int keyEditChannel, RoutingMode mode) noexcept
{
    return keyEditChannel >= 0 && keyEditChannel == keySetForStrip (strip, mode);
}
} // namespace korvel::barrules
