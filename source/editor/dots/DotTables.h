#pragma once

// The bands the curve view shows as draggable dots: the equaliser's eight and, in KEY mode, the
// compressor key equaliser's five. Columns are per-channel parameter indices (cp::); ranges,
// choices and defaults come from the parameter table.

#include "core/parameters/ParameterTable.h"
#include "core/parameters/StageIndex.h"

#include <array>

namespace korvel::dots
{
inline constexpr int none = -1;

struct EqDot
{
    const char* shortName;
    const char* longName;
    int frequency; // a stepped choice
    int boost;
    int atten;
    int group;    // the stage the band belongs to, which a solo compares with
    int inSwitch; // the section's IN switch
    int eqSwitch;
    int bandwidth; // only the high boost has one

    constexpr bool isFilter() const noexcept { return group == stage::filters; }
    constexpr bool hasOnlyAtten() const noexcept { return boost == none && atten != none; }
    constexpr bool hasOnlyBoost() const noexcept { return boost != none && atten == none; }
    constexpr bool hasBoth() const noexcept { return boost != none && atten != none; }
};

inline constexpr std::array<EqDot, 8> eqDots { {
    { "LC", "LOW CUT", cp::lowCut, none, none, stage::filters, cp::inFilter, cp::filterEq, none },
    { "HC", "HIGH CUT", cp::highCut, none, none, stage::filters, cp::inFilter, cp::filterEq, none },
    { "LF", "LOW", cp::lfFreq, cp::lfBoost, cp::lfAtten, stage::shelves, cp::inShelf, cp::shelfEq, none },
    { "HB", "HIGH BOOST", cp::hfFreq, cp::hfBoost, none, stage::shelves, cp::inHigh, cp::shelfEq, cp::hfBw },
    { "HA", "HIGH ATTEN", cp::hfAttenFreq, none, cp::hfAtten, stage::shelves, cp::inHigh, cp::shelfEq, none },
    { "LP", "LOW PEAK", cp::lmFreq, cp::lmPeak, none, stage::mids, cp::inMid, cp::midEq, none },
    { "DP", "DIP", cp::dipFreq, none, cp::dip, stage::mids, cp::inMid, cp::midEq, none },
    { "HP", "HIGH PEAK", cp::hmFreq, cp::hmPeak, none, stage::mids, cp::inMid, cp::midEq, none },
} };

struct KeyDot
{
    const char* shortName;
    const char* longName;
    int onSwitch;
    int frequency; // Hz
    int gain;      // dB
    int shape;     // the bell's Q or a filter's slope choice
    bool isFilter;

    constexpr bool hasSlope() const noexcept
    {
        return shape != none && channelParamSpecs[(std::size_t) shape].kind == ParamKind::choice;
    }
    constexpr bool hasQ() const noexcept { return shape != none && ! hasSlope(); }
};

inline constexpr std::array<KeyDot, 5> keyDots { {
    { "HP", "SC FILTER", cp::fetScf, cp::fetScfHz, none, cp::fetKeyHpSlope, true },
    { "LS", "LOW SHELF", cp::fetKeyLs, cp::fetKeyLsHz, cp::fetKeyLsDb, none, false },
    { "BL", "BELL", cp::fetKeyBl, cp::fetKeyBlHz, cp::fetKeyBlDb, cp::fetKeyBlQ, false },
    { "HS", "HIGH SHELF", cp::fetKeyHs, cp::fetKeyHsHz, cp::fetKeyHsDb, none, false },
    { "LP", "LOW-PASS", cp::fetKeyLp, cp::fetKeyLpHz, none, cp::fetKeyLpSlope, true },
} };

inline const ParamSpec& definition (int param) noexcept { return channelParamSpecs[(std::size_t) param]; }
} // namespace korvel::dots
