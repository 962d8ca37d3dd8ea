/*
 * Holds the settings of one channel set, with starting values taken from the parameter table, so a
 * changed default there reaches these records without an edit here. The channeldefault helpers
 * convert table values into switches, choice indices and amounts, and ChannelParams calls them in
 * its member initialisers.
 */
#pragma once

#include "core/parameters/ParameterTable.h"
#include "core/parameters/StageIndex.h"
#include "eq/cut/CutSettings.h"
#include "eq/mid/MidSettings.h"
#include "eq/shelf/ShelfSettings.h"
#include "fet/FetSettings.h"

#include <cstddef>
#include <cstdint>

namespace korvel
{

// The stage records as the parameters' defaults set them.
namespace channeldefault
{
constexpr bool on (int param) noexcept { return channelParamSpecs[(std::size_t) param].defaultValue >= 0.5; }
// The cast cuts off any fraction, so a choice default has to be a whole number: 3.0 gives 3, but
// 2.9 would give 2.
constexpr int32_t index (int param) noexcept { return (int32_t) channelParamSpecs[(std::size_t) param].defaultValue; }
// Knobs 0..10 as amounts 0..1.
constexpr double amount (int param) noexcept { return channelParamSpecs[(std::size_t) param].defaultValue / 10.0; }

constexpr CutSettings cut() noexcept { return { index (cp::lowCut), index (cp::highCut), on (cp::filterEq) }; }

constexpr ShelfSettings shelf() noexcept
{
    // Values are matched to the record's fields by position. Neighbours share a type, so a swapped
    // pair would still compile; keep this order in step with ShelfSettings.
    return { index (cp::lfFreq), index (cp::hfFreq), index (cp::hfAttenFreq), amount (cp::lfBoost), amount (cp::lfAtten),
             amount (cp::hfBoost), amount (cp::hfBw), amount (cp::hfAtten), on (cp::shelfEq) };
}

constexpr MidSettings mid() noexcept
{
    return { index (cp::lmFreq), index (cp::dipFreq), index (cp::hmFreq), amount (cp::lmPeak),
             amount (cp::dip), amount (cp::hmPeak), on (cp::midEq) };
}
} // namespace channeldefault

// Per-channel settings the engine hands to its stages each block: a record per stage and the
// stages' switches. Default-constructed, it holds the parameters' defaults.
struct ChannelParams
{
    bool filterOn = channeldefault::on (cp::inFilter);
    // Two parameters feed this one switch: the shelves start on if either defaults to on.
    bool shelvesOn = channeldefault::on (cp::inShelf) || channeldefault::on (cp::inHigh);
    bool midsOn = channeldefault::on (cp::inMid);
    bool fetOn = channeldefault::on (cp::inFet);

    CutSettings cut = channeldefault::cut();
    ShelfSettings shelf = channeldefault::shelf();
    MidSettings mid = channeldefault::mid();
    // The two FET records bring their own default values instead of going through channeldefault.
    FetCoreSettings fetCore;
    FetKeySettings fetKey;

    bool sectionOn (int stageIndex) const noexcept
    {
        switch (stageIndex)
        {
            case stage::filters: return filterOn;
            case stage::shelves: return shelvesOn;
            case stage::mids: return midsOn;
            // Every index other than the three above lands here, including one out of range.
            default: return fetOn;
        }
    }

    // Compares member by member, so a field added later is included without a change here.
    bool operator== (const ChannelParams&) const = default;
};

} // namespace korvel
