#pragma once

#include "eq/cut/CutTables.h"

#include <cstdint>

namespace korvel
{

// What the filter section is set to: the two cut positions and the section's EQ switch.
struct CutSettings
{
    int32_t lowCutIndex = cut::lowCutDefault;
    int32_t highCutIndex = cut::highCutDefault;
    bool eqIn = true;

    bool operator== (const CutSettings&) const = default;
};

} // namespace korvel
