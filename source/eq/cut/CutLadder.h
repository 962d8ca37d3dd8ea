#pragma once

// The cut filters' passive ladder as a continuous eight-state model: a loss-damped high-pass half
// (states s0..s3) followed by a loss-damped low-pass half (s4..s7) between unit terminations.
// Positions are the switch indices, fractional while gliding: low 0 ("Off") .. 10, high 0 .. 10 ("Off").

#include "eq/design/StateSpaceDesign.h"

#include <array>

namespace korvel
{

struct CutLadder
{
    static constexpr int stateCount = 8;
    static constexpr int maxExtraPoints = 10;

    using Model = ContinuousModel<stateCount>;
    using ExtraPoints = IntArray<double, maxExtraPoints>;

    // Element values interpolated geometrically between the rows around each position.
    static void buildModel (double low, double high, Model& model);

    // Grid points around each active corner (low above 0, high below 10); returns their count.
    static int extraFrequencies (double low, double high, ExtraPoints& hz);

    // Nominal corner of a position, geometric between table entries.
    static double lowCornerHz (double low);
    static double highCornerHz (double high);
    // The fractional position whose corner is hz (logarithmic between table entries).
    static double lowPositionOf (double hz);
    static double highPositionOf (double hz);
};

} // namespace korvel
