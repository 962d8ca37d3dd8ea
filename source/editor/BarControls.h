#pragma once

// The editor's own buttons (bar and display) and the bar's parameter switches, one row each:
// caption, place, whether a click flips the button's own state, and the help line it shows.

#include "editor/DesignLayout.h"

#include <array>

namespace korvel::bar
{
// clang-format off
enum Button : int
{
    save, slotA, slotB, copySlot, undo, redo, stereo, dual, midSide,
    scale, steps, listenMid, listenSide, analyzer, dots, dbRange, left, link, right,
    count
};
// clang-format on

struct ButtonRow
{
    const char* text; // empty where the editor writes it (the scale, the dB range)
    layout::Box box;
    bool togglesItself; // the others show what the processor or the editor holds
    const char* help;
};

// clang-format off
inline constexpr std::array<ButtonRow, count> buttons { {
    { "SAVE", layout::saveBox, false, "Save the settings as a user preset" },
    { "A", layout::slotABox, false, "Compare: switch to setting A" },
    { "B", layout::slotBBox, false, "Compare: switch to setting B" },
    { "COPY", layout::copyBox, false, "Copy the shown setting onto the other slot" },
    { "UNDO", layout::undoBox, false, "Undo the last change (Ctrl+Z)" },
    { "REDO", layout::redoBox, false, "Redo the change undone (Ctrl+Shift+Z or Ctrl+Y)" },
    { "STEREO", layout::modeBoxes[0], false, "One setting for both channels" },
    { "DUAL", layout::modeBoxes[1], false, "Left and right set apart" },
    { "M/S", layout::modeBoxes[2], false, "Mid and side set apart" },
    { "", layout::scaleBox, false, "Window size" },
    { "STEPS", layout::stepsBox, true, "Gain knobs move in half steps" },
    { "MID", layout::listenMidBox, false, "Listen to the mid signal alone" },
    { "SIDE", layout::listenSideBox, false, "Listen to the side signal alone" },
    { "ANALYZER", layout::analyzerBox, true, "Show the spectrum behind the curves" },
    { "DOTS", layout::dotsBox, true, "Edit the bands as dots on the curves" },
    { "", layout::dbRangeBox, false, "The display's dB range" },
    { "LEFT", layout::leftBox, false, "Show and edit the left (mid) setting" },
    { "LINK", layout::linkBox, false, "Link both channels to one setting" },
    { "RIGHT", layout::rightBox, false, "Show and edit the right (side) setting" },
} };
// clang-format on

inline constexpr std::array<Button, 3> modeButtons { stereo, dual, midSide };

// The bar's switches bound to engine-wide parameters.
struct SwitchRow
{
    const char* text;
    int param;
    layout::Box box;
};

// clang-format off
inline constexpr std::array<SwitchRow, 4> switches { {
    { "BYPASS", ep::bypass, layout::bypassBox },
    { "MATCH", ep::match, layout::matchBox },
    { "DELTA", ep::delta, layout::deltaBox },
    { "FET FIRST", ep::fetPre, layout::fetFirstBox },
} };
// clang-format on
} // namespace korvel::bar
