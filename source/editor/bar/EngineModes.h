#pragma once

// The engine's routing and listen modes as the editor reads and writes them through their choice
// parameters, whose choice indices are the modes' values.

#include "core/parameters/EngineSettings.h"
#include "core/parameters/ParameterTable.h"

namespace korvel::modes
{
inline constexpr int choiceOf (RoutingMode mode) noexcept { return (int) mode; }
inline constexpr int choiceOf (ListenMode mode) noexcept { return (int) mode; }

// The last mode is the last choice: a choice added or dropped shows here first.
static_assert (choiceOf (RoutingMode::midSide) == (int) paramtable::modeTexts.size() - 1);
static_assert (choiceOf (ListenMode::side) == (int) paramtable::listenTexts.size() - 1);

// A choice index as its mode; one outside the choices reads as the nearest.
inline constexpr RoutingMode routingFromChoice (int choice) noexcept
{
    return choice <= choiceOf (RoutingMode::stereo) ? RoutingMode::stereo
        : choice >= choiceOf (RoutingMode::midSide) ? RoutingMode::midSide
                                                    : RoutingMode::dual;
}

inline constexpr ListenMode listenFromChoice (int choice) noexcept
{
    return choice <= choiceOf (ListenMode::stereo) ? ListenMode::stereo
        : choice >= choiceOf (ListenMode::side)    ? ListenMode::side
                                                   : ListenMode::mid;
}

// Stereo runs both channels from the first set; the other modes set them apart.
inline constexpr bool isLinked (RoutingMode mode) noexcept { return mode == RoutingMode::stereo; }
} // namespace korvel::modes
