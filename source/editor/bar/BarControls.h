#pragma once

// The editor's own buttons (bar and display) and the bar's parameter switches, one row each:
// caption, place, whether a click flips the button's own state, and what a screen reader and the
// help line call it and say of it.

#include "core/parameters/EngineSettings.h"
#include "editor/frame/DesignLayout.h"

#include <array>

namespace korvel::bar
{
// clang-format off
enum Button : int
{
    presetPrevious, presetNext, save, slotA, slotB, copySlot, undo, redo, stereo, dual, midSide,
    scale, steps, listenMid, listenSide, analyzer, dots, dbRange, left, link, right,
    count
};
// clang-format on

struct ButtonRow
{
    const char* text; // empty where the editor writes it (the scale, the dB range)
    layout::Box box;
    bool togglesItself; // the others show what the processor or the editor holds
    const char* title;
    const char* help;
};

// clang-format off
inline constexpr std::array<ButtonRow, count> buttons { {
    { "<", layout::presetPreviousBox, false, "Previous preset", "Loads the preset before this one in the menu" },
    { ">", layout::presetNextBox, false, "Next preset", "Loads the preset after this one in the menu" },
    { "SAVE", layout::saveBox, false, "Save preset", "Saves the settings as a user preset" },
    { "A", layout::slotABox, false, "Setting A", "Compares: switches to setting A" },
    { "B", layout::slotBBox, false, "Setting B", "Compares: switches to setting B" },
    { "COPY", layout::copyBox, false, "Copy setting", "Copies the shown setting onto the other one" },
    { "UNDO", layout::undoBox, false, "Undo", "Undoes the last change (Ctrl+Z)" },
    { "REDO", layout::redoBox, false, "Redo", "Redoes the change undone (Ctrl+Shift+Z or Ctrl+Y)" },
    { "STEREO", layout::modeBoxes[0], false, "Stereo", "One setting for both channels" },
    { "DUAL", layout::modeBoxes[1], false, "Dual", "Left and right set apart" },
    { "M/S", layout::modeBoxes[2], false, "Mid/Side", "Mid and side set apart" },
    { "", layout::scaleBox, false, "Window size", "Sizes the window" },
    { "STEPS", layout::stepsBox, true, "Steps", "Gain knobs and dots move in half steps" },
    { "MID", layout::listenMidBox, false, "Listen Mid", "Listens to the mid signal alone" },
    { "SIDE", layout::listenSideBox, false, "Listen Side", "Listens to the side signal alone" },
    { "ANALYZER", layout::analyzerBox, true, "Analyzer", "Shows the spectrum behind the curves" },
    { "DOTS", layout::dotsBox, true, "Dots", "Edits the bands as dots on the curves" },
    { "", layout::dbRangeBox, false, "dB range", "Steps the display's dB range" },
    { "LEFT", layout::leftBox, false, "Left", "Shows and edits the left (mid) setting" },
    { "LINK", layout::linkBox, false, "Link", "Links both channels to one setting" },
    { "RIGHT", layout::rightBox, false, "Right", "Shows and edits the right (side) setting" },
} };
// clang-format on

struct ModeButton
{
    Button button;
    RoutingMode mode;
};
inline constexpr std::array<ModeButton, 3> modeButtons { { { stereo, RoutingMode::stereo },
                                                           { dual, RoutingMode::dual },
                                                           { midSide, RoutingMode::midSide } } };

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

// The strips' own buttons.
inline constexpr const char* soloHelp = "Listens to this section alone";
inline constexpr const char* copyToHelp = "Copies this channel's settings onto the other channel";
inline constexpr const char* keyHelp = "Edits the compressor's key filter on the display";
inline constexpr const char* presetHelp = "Picks a preset; a * marks settings changed since it was loaded";
} // namespace korvel::bar
