#pragma once

#include "editor/frame/DesignLayout.h"

#include <functional>
#include <optional>
#include <vector>

namespace korvel::shots
{
class ShotStage;

// One picture of the manual: the state it shows and the part of the window it keeps.
struct Shot
{
    const char* name;                          // the file, NAME.png
    const char* shows;                         // one line, for --list
    double scale;                              // the editor's scale; layout::defaultScale is 100 %
    std::optional<layout::Box> region;         // design units; the whole window when empty
    double audioSeconds;                       // test signal played before the picture
    std::function<void (ShotStage&)> settings; // parameters and presets, before the editor opens
    std::function<void (ShotStage&)> view;     // the editor's own state, once its curves are drawn
};

const std::vector<Shot>& shotTable();

} // namespace korvel::shots
