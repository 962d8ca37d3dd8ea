#pragma once

#include "eq/shelf/ShelfTables.h"

#include <cstdint>

namespace korvel
{

// What the shelving section is set to. Amounts are 0..1 (knob / 10).
struct ShelfSettings
{
    int32_t lfFreqIndex = shelf::lowFreqDefault;
    int32_t hfFreqIndex = shelf::highFreqDefault;
    int32_t hfAttenFreqIndex = shelf::attenFreqDefault;
    double lfBoost = 0.0;
    double lfAtten = 0.0;
    double hfBoost = 0.0;
    double hfBandwidth = 0.0;
    double hfAtten = 0.0;
    bool eqIn = true;

    bool operator== (const ShelfSettings&) const = default;
};

} // namespace korvel
