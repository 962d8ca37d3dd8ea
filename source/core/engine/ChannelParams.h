#pragma once

#include "fet/FetSettings.h"

#include <cstdint>

namespace korvel
{

// Per-channel settings the engine hands to its stages each block.
struct ChannelParams
{
    // Section switches, indexed like the stages (0 filter, 1 shelving, 2 mid, 3 FET).
    bool filterOn = true;
    bool shelvesOn = true;
    bool midsOn = true;
    bool fetOn = false;

    // Filter section
    int32_t lowCutIndex = 0;
    int32_t highCutIndex = 10;
    bool filterEq = true;

    // Shelving section
    int32_t lfFreqIndex = 1;
    int32_t hfFreqIndex = 3;
    int32_t hfAttenFreqIndex = 1;
    double lfBoost = 0.0;
    double lfAtten = 0.0;
    double hfBoost = 0.0;
    double hfBandwidth = 0.0;
    double hfAtten = 0.0;
    double levelPosition = 0.5;
    bool shelfEq = true;
    bool mixOn = true;

    // Mid section
    int32_t lmFreqIndex = 0;
    int32_t dipFreqIndex = 3;
    int32_t hmFreqIndex = 0;
    double lmPeak = 0.0;
    double dipAmount = 0.0;
    double hmPeak = 0.0;
    bool midEq = true;

    // FET compressor
    FetCoreSettings fetCore;
    FetKeySettings fetKey;

    // Any number other than 0, 1 or 2 answers with the FET switch, so callers must pass a valid
    // stage.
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
