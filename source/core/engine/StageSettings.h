#pragma once
// Hands a channel's settings to each stage type through its own setters.

#include "core/parameters/ChannelParams.h"
#include "eq/cut/FilterSection.h"
#include "eq/mid/MidSection.h"
#include "eq/shelf/ShelfSection.h"

namespace korvel
{

inline void applyStageSettings (FilterSection& s, const ChannelParams& p) noexcept
{
    s.setLowCutIndex (p.lowCutIndex);
    s.setHighCutIndex (p.highCutIndex);
    s.setFilterEq (p.filterEq);
}

inline void applyStageSettings (ShelfSection& s, const ChannelParams& p) noexcept
{
    s.setLfFreqIndex (p.lfFreqIndex);
    s.setHfFreqIndex (p.hfFreqIndex);
    s.setHfAttenFreqIndex (p.hfAttenFreqIndex);
    s.setLfBoost (p.lfBoost);
    s.setLfAtten (p.lfAtten);
    s.setHfBoost (p.hfBoost);
    s.setHfBandwidth (p.hfBandwidth);
    s.setHfAtten (p.hfAtten);
    s.setLevelPosition (p.levelPosition);
    s.setShelfEq (p.shelfEq);
    s.setMixOn (p.mixOn);
}

inline void applyStageSettings (MidSection& s, const ChannelParams& p) noexcept
{
    s.setLmFreqIndex (p.lmFreqIndex);
    s.setDipFreqIndex (p.dipFreqIndex);
    s.setHmFreqIndex (p.hmFreqIndex);
    s.setLmPeak (p.lmPeak);
    s.setDipAmount (p.dipAmount);
    s.setHmPeak (p.hmPeak);
    s.setMidEq (p.midEq);
}

// FET units take their two settings records.
template <class Unit>
void applyFetSettings (Unit& unit, const ChannelParams& p) noexcept
{
    unit.setCoreSettings (p.fetCore);
    unit.setKeySettings (p.fetKey);
}

} // namespace korvel
