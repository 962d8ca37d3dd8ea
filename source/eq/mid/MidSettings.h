#pragma once

#include "eq/mid/MidTables.h"

#include <cstdint>

namespace korvel
{

// What the mid section is set to. Amounts are 0..1 (knob / 10).
struct MidSettings
{
    int32_t lmFreqIndex = mid::lowPeakDefault;
    int32_t dipFreqIndex = mid::dipDefault;
    int32_t hmFreqIndex = mid::highPeakDefault;
    double lmPeak = 0.0;
    double dipAmount = 0.0;
    double hmPeak = 0.0;
    bool eqIn = true;

    bool operator== (const MidSettings&) const = default;
};

} // namespace korvel
