#pragma once

#include "core/parameters/ParameterTable.h"
#include "fet/FetSettings.h"

#include <cstdint>

namespace korvel
{

namespace channeldefault
{
constexpr bool on (int param) noexcept { return channelParamSpecs[(std::size_t) param].defaultValue >= 0.5; }
constexpr int32_t index (int param) noexcept { return (int32_t) channelParamSpecs[(std::size_t) param].defaultValue; }
// Knobs 0..10 as amounts 0..1.
constexpr double amount (int param) noexcept { return channelParamSpecs[(std::size_t) param].defaultValue / 10.0; }
} // namespace channeldefault

// Per-channel settings the engine hands to its stages each block; defaults are the parameters'.
struct ChannelParams
{
    // Section switches, indexed like the stages (0 filter, 1 shelving, 2 mid, 3 FET).
    bool filterOn = channeldefault::on (cp::inFilter);
    bool shelvesOn = channeldefault::on (cp::inShelf) || channeldefault::on (cp::inHigh);
    bool midsOn = channeldefault::on (cp::inMid);
    bool fetOn = channeldefault::on (cp::inFet);

    // Filter section
    int32_t lowCutIndex = channeldefault::index (cp::lowCut);
    int32_t highCutIndex = channeldefault::index (cp::highCut);
    bool filterEq = channeldefault::on (cp::filterEq);

    // Shelving section
    int32_t lfFreqIndex = channeldefault::index (cp::lfFreq);
    int32_t hfFreqIndex = channeldefault::index (cp::hfFreq);
    int32_t hfAttenFreqIndex = channeldefault::index (cp::hfAttenFreq);
    double lfBoost = channeldefault::amount (cp::lfBoost);
    double lfAtten = channeldefault::amount (cp::lfAtten);
    double hfBoost = channeldefault::amount (cp::hfBoost);
    double hfBandwidth = channeldefault::amount (cp::hfBw);
    double hfAtten = channeldefault::amount (cp::hfAtten);
    double levelPosition = 0.5;
    bool shelfEq = channeldefault::on (cp::shelfEq);
    bool mixOn = true;

    // Mid section
    int32_t lmFreqIndex = channeldefault::index (cp::lmFreq);
    int32_t dipFreqIndex = channeldefault::index (cp::dipFreq);
    int32_t hmFreqIndex = channeldefault::index (cp::hmFreq);
    double lmPeak = channeldefault::amount (cp::lmPeak);
    double dipAmount = channeldefault::amount (cp::dip);
    double hmPeak = channeldefault::amount (cp::hmPeak);
    bool midEq = channeldefault::on (cp::midEq);

    // FET compressor
    FetCoreSettings fetCore;
    FetKeySettings fetKey;

    bool sectionOn (int stage) const noexcept
    {
        switch (stage)
        {
            case 0: return filterOn;
            case 1: return shelvesOn;
            case 2: return midsOn;
            default: return fetOn;
        }
    }
};

} // namespace korvel
