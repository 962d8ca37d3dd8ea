#pragma once
// Hands a channel's settings to each stage type through its own setters.

#include "core/parameters/ChannelParams.h"
#include "eq/cut/FilterSection.h"
#include "eq/mid/MidSection.h"
#include "eq/shelf/ShelfSection.h"

namespace korvel
{

inline void applyStageSettings (FilterSection& s, const ChannelParams& p) noexcept { s.setSettings (p.cut); }
inline void applyStageSettings (ShelfSection& s, const ChannelParams& p) noexcept { s.setSettings (p.shelf); }
inline void applyStageSettings (MidSection& s, const ChannelParams& p) noexcept { s.setSettings (p.mid); }

// FET units take their two settings records. Without a key from the host an external key
// source falls back to the channel's own signal.
template <class Unit>
void applyFetSettings (Unit& unit, const ChannelParams& p, bool keyGiven) noexcept
{
    unit.setCoreSettings (p.fetCore);
    if (p.fetKey.externalKey && ! keyGiven)
    {
        auto internal = p.fetKey;
        internal.externalKey = false;
        unit.setKeySettings (internal);
        return;
    }
    unit.setKeySettings (p.fetKey);
}

} // namespace korvel
