/*
 * Lists the pictures to take, each with its crop, scale, length of audio and two functions that
 * act on a ShotStage. The settings function works on the processor before the editor exists, and
 * the view function then clicks or hovers in the open editor. The helpers above the table build
 * states that need several steps or are shared by more than one row.
 */
#include "shots/ShotTable.h"

#include "editor/bar/BarControls.h"
#include "editor/dots/DotTables.h"
#include "editor/frame/KorvelEditor.h"
#include "shots/ShotStage.h"

#include <stdexcept>
#include <string>

namespace korvel::shots
{
namespace
{
// Parts of the panel, in design units (1880 x 1044).
constexpr layout::Box display { 255, 4, 1617, 366 };
// Boxes are x, y, width and height. This one shares its corner with the display and only reaches
// lower, to y = 406 instead of 370.
constexpr layout::Box displayAndStripTitles { 255, 4, 1617, 402 };
constexpr layout::Box displayAndFetHeader { 255, 4, 1617, 460 };
constexpr layout::Box displayAndSectionHeaders { 8, 4, 1866, 486 };
constexpr layout::Box helpLine { 290, 292, 1270, 40 };
constexpr layout::Box stripTitleRow { 8, 374, 748, 42 };
constexpr layout::Box lowSection { 8, 418, 264, 540 };
// Neighbouring sections overlap a little: LOW ends at x = 272 and MID starts at 266, MID ends at
// 510 and HIGH starts at 501.
constexpr layout::Box midSection { 266, 418, 244, 540 };
constexpr layout::Box highSection { 501, 418, 256, 540 };
constexpr layout::Box fetColumn { 754, 370, 374, 588 };
// The lower end of fetColumn, with the same left edge, width and bottom (y = 958).
constexpr layout::Box fetSideSwitches { 754, 790, 374, 168 };
constexpr layout::Box keyPillRow { 540, 36, 770, 54 };
constexpr layout::Box barLeft { 60, 962, 818, 70 };
constexpr layout::Box barRight { 876, 962, 950, 70 };

constexpr double full = layout::defaultScale; // 100 %
constexpr double large = 1.0;                 // one pixel per design unit (143 %), for details
// With 100 % at about 0.7 pixels per design unit, this is about 0.52, and the 1880 units come out
// some 990 pixels wide.
constexpr double smaller = 0.75 * layout::defaultScale;

// For rows that need no view step: calling an empty std::function would throw, so they get a
// function that does nothing.
void nothing (ShotStage&) {}

// Kick Weight 60 loaded, its boost turned up a little since, and MATCH on.
void editedPresetWithMatch (ShotStage& s)
{
    // The preset goes in first, so that the two settings after it are edits on top of it and not
    // values the load could replace.
    s.loadPreset ("Kick Weight 60");
    s.set ("l_lf_boost", 7.0f);
    s.set ("match", 1.0f);
}

// Left and right apart: the right side gets more high peak and a lower low cut.
void dualWithDifferentSides (ShotStage& s)
{
    s.loadPreset ("Electric Guitar Focus");
    s.setMode (RoutingMode::dual);
    s.set ("r_hm_freq", 3.0f);
    s.set ("r_hm_peak", 5.0f);
    s.set ("r_low_cut", 1.0f);
}

// Finds a dot by its label, so that reordering a table does not send the mouse to another dot, and
// a renamed one stops the run instead of giving a wrong picture. The first match wins.
template <class Table>
int rowNamed (const Table& table, const char* shortName)
{
    for (size_t row = 0; row < table.size(); ++row)
        if (juce::String (table[row].shortName) == shortName)
            return (int) row;
    throw std::logic_error (std::string ("no dot named ") + shortName);
}

void showDots (ShotStage& s) { s.press (s.inside().barButton (bar::dots)); }

// The dots view with the mouse on the low shelf's dot, so its pill reads out the band.
void showDotsWithLowShelfPill (ShotStage& s)
{
    // The press returns only after the click has been delivered and a frame run, so the dot view
    // read below is the switched one. The row found in eqDots also indexes eqPositions(), so both
    // must keep the same order.
    showDots (s);
    auto e = s.inside();
    s.hover (e.getDots().eqPositions (e.dotView())[(size_t) rowNamed (dots::eqDots, "LF")]);
}

// KEY mode with the mouse on the key's bell.
void keyOnFirstStripWithBellPill (ShotStage& s)
{
    // KEY goes on before the dot view is read, and the row in keyDots has to match the order of
    // keyPositions().
    s.press (s.inside().getStrip (0).key);
    auto e = s.inside();
    s.hover (e.getDots().keyPositions (e.dotView())[(size_t) rowNamed (dots::keyDots, "BL")]);
}

// Dual L/R with the left compressor keyed from the Key input and the right from its own signal.
void externalKeyOnTheLeft (ShotStage& s)
{
    // Sets the left key source only and connects nothing. That makes it serve two rows:
    // "key-external" adds connectKey() to it, while "key-missing" uses it alone to get the
    // fallback caption.
    s.loadPreset ("Vocal De-Ess Comp (KEY)");
    s.setMode (RoutingMode::dual);
    s.set ("l_fet_key_src", (float) keySource::external);
}

void keyOnFirstStrip (ShotStage& s) { s.press (s.inside().getStrip (0).key); }

// The knob is used without a check, so strip 0 must have one for lmPeak.
void hoverLowPeak (ShotStage& s) { s.hover (s.inside().getStrip (0).findKnob (cp::lmPeak)->slider); }
} // namespace

// Built on the first call and kept for the whole run, so references to its rows stay valid. Names
// must be unique, as each becomes a file name. connectKey() belongs in a row's settings because it
// must come before open(), whereas presses and hovers need an open editor and belong in its view.
// Rows that show meters or the spectrum at work play 1.5 s, which covers three thump periods of
// the test signal; still details play none.
const std::vector<Shot>& shotTable()
{
    // clang-format off
    static const std::vector<Shot> table {
        { "overview", "the whole window at 100 %, Drum Bus Punch, music playing", full, std::nullopt, 1.5,
          [] (ShotStage& s) { s.loadPreset ("Drum Bus Punch"); }, nothing },
        { "strip-title", "the left strip's title row in Dual L/R: LEFT, CUTS IN EQ S, COPY TO RIGHT", large, stripTitleRow, 0.0,
          dualWithDifferentSides, nothing },
        { "section-low", "the LOW section with Kick Weight 60", large, lowSection, 0.0,
          [] (ShotStage& s) { s.loadPreset ("Kick Weight 60"); }, nothing },
        { "section-mid", "the MID section with Snare Body & Snap", large, midSection, 0.0,
          [] (ShotStage& s) { s.loadPreset ("Snare Body & Snap"); }, nothing },
        { "section-high", "the HIGH section with Vocal Air & Presence", large, highSection, 0.0,
          [] (ShotStage& s) { s.loadPreset ("Vocal Air & Presence"); }, nothing },
        { "fet", "both FET columns with Vocal Rock Grit", large, fetColumn, 0.0,
          [] (ShotStage& s) { s.loadPreset ("Vocal Rock Grit"); }, nothing },
        { "display", "the display and meters with Vocal Warm, music playing", full, display, 1.5,
          [] (ShotStage& s) { s.loadPreset ("Vocal Warm"); }, nothing },
        { "dots", "the display in the dots view with Vocal Warm, the mouse on LF", full, display, 0.0,
          [] (ShotStage& s) { s.loadPreset ("Vocal Warm"); }, showDotsWithLowShelfPill },
        { "dots-dual", "the dots view in Dual L/R with LEFT, LINK and RIGHT", full, displayAndStripTitles, 0.0,
          dualWithDifferentSides, showDots },
        { "key", "KEY mode on the left strip with Vocal De-Ess Comp (KEY), the mouse on BL", full, displayAndFetHeader, 1.5,
          [] (ShotStage& s) { s.loadPreset ("Vocal De-Ess Comp (KEY)"); }, keyOnFirstStripWithBellPill },
        { "key-switch", "the FET columns' side switches in Dual L/R: EXT KEY on for LEFT, off for RIGHT", large, fetSideSwitches, 0.0,
          externalKeyOnTheLeft, nothing },
        { "key-external", "KEY mode on LEFT, keyed from the Key input: EXTERNAL KEY under the pill", full, display, 1.5,
          [] (ShotStage& s) { externalKeyOnTheLeft (s); s.connectKey(); }, keyOnFirstStrip },
        { "key-missing", "KEY mode on LEFT with EXT KEY on but no key from the host: the fallback caption", large, keyPillRow, 1.5,
          externalKeyOnTheLeft, keyOnFirstStrip },
        { "solo", "the MID section soloed with Snare Body & Snap", full, displayAndSectionHeaders, 0.0,
          [] (ShotStage& s) { s.loadPreset ("Snare Body & Snap"); s.set ("solo", (float) soloChoice::mids); }, nothing },
        { "help-line", "the help line with the mouse on LOW PEAK", large, helpLine, 0.0,
          [] (ShotStage& s) { s.loadPreset ("Snare Body & Snap"); }, hoverLowPeak },
        { "bar-left", "the bar's left half: an edited preset, A/B, undo, modes, BYPASS, MATCH on", large, barLeft, 1.5,
          editedPresetWithMatch, nothing },
        { "bar-right", "the bar's right half: OUTPUT, FET FIRST, ANALYZER, DOTS, size, STEPS, the read-outs", large, barRight, 1.5,
          editedPresetWithMatch, nothing },
        { "midside", "the whole window at 75 % in Mid/Side with Mid/Side Wide Air, music playing", smaller, std::nullopt, 1.5,
          [] (ShotStage& s) { s.loadPreset ("Mid/Side Wide Air"); }, nothing },
    };
    // clang-format on
    return table;
}

} // namespace korvel::shots
