#pragma once

#include "core/engine/ChannelParams.h"

#include <type_traits>
#include <utility>

namespace korvel
{

template <class T, class = void>
struct HasLatency : std::false_type {};
template <class T>
struct HasLatency<T, std::void_t<decltype (std::declval<const T&>().latency())>> : std::true_type {};

// Stages without a latency report have none.
template <class Stage>
int stageLatency (const Stage& stage) noexcept
{
    if constexpr (HasLatency<Stage>::value)
        return stage.latency();
    else
        return 0;
}

// FET units take their two settings records; every per-channel stage has an applyStageSettings overload.
template <class Unit>
void applyFetSettings (Unit& unit, const ChannelParams& p) noexcept
{
    unit.setCoreSettings (p.fetCore);
    unit.setKeySettings (p.fetKey);
}

} // namespace korvel
