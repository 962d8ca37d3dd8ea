#pragma once

// Where everything sits on the panel, in design units: the panel is drawn at 1880 x 1044 and
// scaled as a whole to the window.

#include "core/parameters/ParameterTable.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace korvel::layout
{
inline constexpr int designWidth = 1880;
inline constexpr int designHeight = 1044;
inline constexpr double aspectRatio = (double) designWidth / (double) designHeight;

inline constexpr double defaultScale = 0.7; // shown as "100 %"
inline constexpr double minScale = 0.35;
inline constexpr double maxScale = 1.5;

struct Box
{
    int x, y, w, h;

    juce::Rectangle<int> toRect() const noexcept { return { x, y, w, h }; }
    juce::Rectangle<float> toFloat() const noexcept { return toRect().toFloat(); }
};

// Bottom bar and display controls.
inline constexpr Box presetPreviousBox { 70, 970, 26, 26 };
inline constexpr Box presetBox { 98, 970, 204, 26 };
inline constexpr Box presetNextBox { 304, 970, 26, 26 };
inline constexpr Box saveBox { 336, 970, 56, 26 };
inline constexpr Box slotABox { 410, 970, 34, 26 };
inline constexpr Box slotBBox { 446, 970, 34, 26 };
inline constexpr Box copyBox { 482, 970, 58, 26 };
inline constexpr Box undoBox { 556, 970, 60, 26 };
inline constexpr Box redoBox { 620, 970, 60, 26 };
inline constexpr std::array<Box, 3> modeBoxes { { { 696, 970, 72, 26 }, { 770, 970, 60, 26 }, { 832, 970, 52, 26 } } };
inline constexpr Box outputCaptionBox { 900, 975, 70, 16 };
inline constexpr Box outputSliderBox { 974, 970, 282, 26 };
inline constexpr Box scaleBox { 1652, 970, 70, 26 };
inline constexpr Box stepsBox { 1730, 970, 80, 26 };
inline constexpr Box bypassBox { 70, 1001, 110, 26 };
inline constexpr Box matchBox { 188, 1001, 110, 26 };
inline constexpr Box deltaBox { 306, 1001, 110, 26 };
inline constexpr Box listenLabelBox { 550, 1006, 70, 16 };
inline constexpr Box listenMidBox { 624, 1001, 60, 26 };
inline constexpr Box listenSideBox { 686, 1001, 60, 26 };
inline constexpr Box fetFirstBox { 880, 1001, 120, 26 };
inline constexpr Box analyzerBox { 1008, 1001, 120, 26 };
inline constexpr Box dotsBox { 1136, 1001, 120, 26 };
inline constexpr Box dbRangeBox { 1471, 45, 76, 22 };
inline constexpr Box leftBox { 818, 378, 76, 24 };
inline constexpr Box linkBox { 904, 378, 72, 24 };
inline constexpr Box rightBox { 986, 378, 76, 24 };

// Regions the editor paints itself.
inline constexpr Box curveArea { 270, 15, 1309, 346 };
// The curve area grown by 24 on each side: a grown dot, its outline and its pill fit inside.
inline constexpr Box dotRepaintBox { 246, -9, 1357, 394 };
inline constexpr Box plotBox { 294, 39, 1261, 298 };
inline constexpr float plotCornerRadius = 6.0f;
inline constexpr Box meterArea { 1588, 39, 214, 298 };
inline constexpr Box matchTextArea { 1330, 1000, 480, 30 };
inline constexpr Box logoBox { 70, 276, 170, 57 };

// Inside the display.
inline constexpr Box bannerBox { 304, 77, 1241, 250 }; // BYPASS and the solo banners, set top right
inline constexpr Box helpLineBox { 334, 305, 1181, 14 };
inline constexpr std::array<Box, 2> legendBoxes { { { 338, 45, 44, 14 }, { 382, 45, 50, 14 } } }; // outside Stereo
inline constexpr float keyPillCentreX = 924.5f;
inline constexpr float keyPillTop = 45.0f;
// Under the KEY pill: where the edited compressor's key comes from, when it is external.
inline constexpr Box keySourceBox { 624, 68, 601, 14 };
// Dot pills keep inside these edges, and drop below their dot rather than rise above the top.
inline constexpr float pillLeft = 298.0f, pillRight = 1551.0f, pillHighestTop = 43.0f;
// Grid labels: the frequencies along one row, the levels in one column.
inline constexpr float frequencyLabelTop = 323.0f;
inline constexpr float levelLabelLeft = 298.0f;
// A curve beyond the dB range: a triangle at the plot's top or bottom edge and its reading beside it.
struct OffScaleSpot
{
    float apexY, baseY, textTop;
};
inline constexpr OffScaleSpot offScaleTop { 42.0f, 51.0f, 42.0f };
inline constexpr OffScaleSpot offScaleBottom { 334.0f, 325.0f, 318.0f };
inline constexpr float offScaleTextMinX = 296.0f, offScaleTextMaxX = 1483.0f;

// The meter panel beside the display: peak readouts over the input and output meters, the dB
// scales' columns (input, gain reduction, output) and the captions under the meters.
inline constexpr std::array<Box, 2> meterReadoutBoxes { { { 1603, 45, 58, 18 }, { 1719, 45, 58, 18 } } };
struct ScaleColumn
{
    float x, w;
};
inline constexpr ScaleColumn inputScaleColumn { 1591.0f, 21.0f };
inline constexpr ScaleColumn gainReductionScaleColumn { 1677.0f, 26.0f };
inline constexpr ScaleColumn outputScaleColumn { 1768.0f, 21.0f };
inline constexpr float scaleLabelHeight = 12.0f;
inline constexpr std::array<Box, 3> meterCaptionBoxes { { { 1609, 317, 46, 14 }, { 1655, 317, 70, 14 }, { 1725, 317, 46, 14 } } };

// The status lines at the bar's right end.
inline constexpr Box latencyLineBox { 1430, 1001, 372, 13 };
inline constexpr Box matchLineBox { 1430, 1015, 372, 13 };

// The three EQ sections of each strip.
// clang-format off
enum Section { low, mid, high };
// clang-format on
struct SectionSpan
{
    int x0, w;
    constexpr float centre() const noexcept { return (float) x0 + (float) w * 0.5f; }
};
// clang-format off
inline constexpr std::array<std::array<SectionSpan, 3>, 2> sections { {
    { { { 14, 254 }, { 271, 233 }, { 507, 245 } } },
    { { { 1130, 240 }, { 1370, 236 }, { 1606, 261 } } } } };
// clang-format on

inline constexpr int bigKnobSize = 92;
inline constexpr int smallKnobSize = 74;
inline constexpr int fetKnobSize = 64;
inline constexpr int valueBoxHeight = 18;

// An EQ knob, placed by its centre: x = section origin + f x section width.
struct EqKnobSpot
{
    const char* caption;
    int param;
    Section section;
    float f;
    int cy;
    int size;
    int nudgeLeft;
};

// clang-format off
inline constexpr std::array<EqKnobSpot, 16> eqKnobs { {
    { "BOOST", cp::lfBoost, low, 0.27f, 592, bigKnobSize, 0 },
    { "FREQ", cp::lfFreq, low, 0.72f, 592, smallKnobSize, 0 },
    { "ATTEN", cp::lfAtten, low, 0.27f, 735, bigKnobSize, 0 },
    { "LOW CUT", cp::lowCut, low, 0.72f, 877, smallKnobSize, 0 },
    { "LOW PEAK", cp::lmPeak, mid, 0.27f, 592, bigKnobSize, 0 },
    { "Hz", cp::lmFreq, mid, 0.72f, 592, smallKnobSize, 0 },
    { "DIP", cp::dip, mid, 0.27f, 735, bigKnobSize, 0 },
    { "Hz", cp::dipFreq, mid, 0.72f, 735, smallKnobSize, 0 },
    { "HIGH PEAK", cp::hmPeak, mid, 0.27f, 877, bigKnobSize, 0 },
    { "Hz", cp::hmFreq, mid, 0.72f, 877, smallKnobSize, 0 },
    { "BOOST", cp::hfBoost, high, 0.27f, 592, bigKnobSize, 0 },
    { "FREQ", cp::hfFreq, high, 0.72f, 592, smallKnobSize, 0 },
    { "ATTEN", cp::hfAtten, high, 0.27f, 735, bigKnobSize, 0 },
    { "ATTEN SEL", cp::hfAttenFreq, high, 0.72f, 735, smallKnobSize, 0 },
    { "BANDWIDTH", cp::hfBw, high, 0.27f, 877, bigKnobSize, 0 },
    { "HIGH CUT", cp::highCut, high, 0.72f, 877, smallKnobSize, 4 } } };
// clang-format on

inline juce::Point<float> eqKnobCentre (int strip, const EqKnobSpot& spot) noexcept
{
    const auto& s = sections[(size_t) strip][(size_t) spot.section];
    return { (float) s.x0 + spot.f * (float) s.w - (float) spot.nudgeLeft, (float) spot.cy };
}

// The slider holds the knob and, under it, its value box.
inline juce::Rectangle<int> knobSliderBounds (juce::Point<float> centre, int size) noexcept
{
    return { juce::roundToInt (centre.x - (float) size * 0.5f), juce::roundToInt (centre.y - (float) size * 0.5f),
             size, size + valueBoxHeight };
}

// Captions sit above the knob; stepped knobs leave room for their choice labels.
inline juce::Rectangle<int> knobCaptionBounds (juce::Point<float> centre, int sliderTop, bool stepped,
                                               int width) noexcept
{
    return { juce::roundToInt (centre.x - (float) width * 0.5f), sliderTop - (stepped ? 30 : 16), width, 14 };
}

inline constexpr int eqCaptionWidth = 100;
inline constexpr int fetCaptionWidth = 70;

// Header rows of "IN", "EQ" and "S", centred on a given x.
struct HeaderRow
{
    int y;
    std::array<float, 2> centreX;
    int inParam;
    int eqParam;
    int soloValue;
};

// clang-format off
inline constexpr std::array<HeaderRow, 4> headerRows { {
    { 387, { 501.0f, 1564.0f }, cp::inFilter, cp::filterEq, soloChoice::filters },
    { 462, { sections[0][low].centre(), sections[1][low].centre() }, cp::inShelf, cp::shelfEq, soloChoice::low },
    { 462, { sections[0][mid].centre(), sections[1][mid].centre() }, cp::inMid, cp::midEq, soloChoice::mids },
    { 462, { sections[0][high].centre(), sections[1][high].centre() }, cp::inHigh, cp::shelfEq, soloChoice::high } } };
// clang-format on

inline constexpr int headerInWidth = 40;
inline constexpr int headerEqWidth = 40;
inline constexpr int headerSoloWidth = 30;
inline constexpr int headerGap = 6;
inline constexpr int headerHeight = 24;

inline constexpr std::array<Box, 2> copyToBoxes { { { 609, 387, 130, 24 }, { 1693, 387, 130, 24 } } };

// The FET column: two knob columns per strip.
inline constexpr std::array<float, 2> fetColumnA { 806.0f, 997.0f };
inline constexpr std::array<float, 2> fetColumnB { 886.0f, 1077.0f };

struct FetKnobSpot
{
    const char* caption;
    int param;
    bool columnB;
    int cy;
};

// clang-format off
inline constexpr std::array<FetKnobSpot, 7> fetKnobs { {
    { "INPUT", cp::fetInput, false, 513 },
    { "OUTPUT", cp::fetOutput, true, 513 },
    { "ATTACK", cp::fetAttack, false, 624 },
    { "RELEASE", cp::fetRelease, true, 624 },
    { "RATIO", cp::fetRatio, false, 746 },
    { "DRY / WET", cp::fetMix, true, 746 },
    { "SC FILTER", cp::fetScfHz, false, 866 } } };
// clang-format on

inline juce::Point<float> fetKnobCentre (int strip, const FetKnobSpot& spot) noexcept
{
    return { spot.columnB ? fetColumnB[(size_t) strip] : fetColumnA[(size_t) strip], (float) spot.cy };
}

inline float fetColumnMiddle (int strip) noexcept
{
    return (fetColumnA[(size_t) strip] + fetColumnB[(size_t) strip]) * 0.5f;
}

// The FET switches stacked beside the SC FILTER knob, in column B, the stack centred on the knob.
struct FetSwitchSpot
{
    const char* text;
    int param;
    int y;
};

// clang-format off
inline constexpr std::array<FetSwitchSpot, 5> fetSideSwitches { {
    { "FET LINK", cp::fetLink, 816 },
    { "PUNCH", cp::fetPunch, 840 },
    { "SC FILTER", cp::fetScf, 864 },
    { "HF", cp::fetHf, 888 },
    { "EXT KEY", cp::fetKeySrc, 912 } } };
// clang-format on

inline constexpr int fetHeaderY = 434;

// The FET column's header row (IN, S, KEY): left edges from the column's middle, and widths.
struct RowSpot
{
    float dx;
    int w;
};
inline constexpr RowSpot fetInSpot { -64.0f, 44 };
inline constexpr RowSpot fetSoloSpot { -14.0f, headerSoloWidth };
inline constexpr RowSpot fetKeySpot { 22.0f, 44 };
inline constexpr int fetSideSwitchWidth = 74;
inline constexpr int fetSideSwitchHeight = 21;

// Painted titles.
inline constexpr std::array<Box, 2> stripTitleBoxes { { { 65, 387, 160, 24 }, { 1148, 387, 160, 24 } } };
inline constexpr std::array<Box, 2> cutsTitleBoxes { { { 380, 389, 50, 20 }, { 1443, 389, 50, 20 } } };
inline constexpr int sectionTitleY = 433;
inline constexpr int sectionTitleHeight = 22;
inline constexpr std::array<Box, 2> fetTitleBoxes { { { 756, 408, 180, 22 }, { 947, 408, 180, 22 } } };

// The gain knobs: big, and stepped by 0.5 when "STEPS" is on.
inline constexpr std::array<int, 8> gainKnobParams { cp::lfBoost, cp::lfAtten, cp::hfBoost, cp::hfBw,
                                                     cp::hfAtten, cp::lmPeak, cp::dip, cp::hmPeak };

inline bool isGainKnob (int param) noexcept
{
    for (int p : gainKnobParams)
        if (p == param)
            return true;
    return false;
}

} // namespace korvel::layout
