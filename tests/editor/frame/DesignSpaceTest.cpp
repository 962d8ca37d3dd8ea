/*
 * Checks the conversion between design units and window pixels: repaint areas, window sizes and
 * mouse points. A single scale, taken from the width, serves both axes, since the height is
 * rounded to whole pixels.
 */
#include "editor/frame/DesignSpace.h"

#include <gtest/gtest.h>

namespace korvel
{

TEST (DesignSpace, DesignBoxesRepaintTheirEnclosingPixelsWithAMarginInsideTheWindow)
{
    struct Case
    {
        layout::Box box;
        int width, height;
        // The meter area's enclosing pixels run from 1111, 27 to 1262, 236. Two more on each side
        // give 1109, 25 with size 155 by 213. Boxes at the window's edge lose the margin that
        // would fall outside.
        juce::Rectangle<int> expected;
    };
    // The meter area at 100 % is 1111.6, 27.3 .. 1261.4, 235.9 in pixels.
    for (const auto& c : { Case { layout::meterArea, 1316, 731, { 1109, 25, 155, 213 } },
                           Case { layout::meterArea, 1880, 1044, { 1586, 37, 218, 302 } },
                           Case { { 1870, 1034, 10, 10 }, 1316, 731, { 1307, 721, 9, 10 } },
                           Case { { 0, 0, 4, 4 }, 658, 365, { 0, 0, 4, 4 } } })
        EXPECT_EQ (DesignSpace (c.width, c.height).repaintArea (c.box), c.expected) << c.expected.toString();
}

TEST (DesignSpace, ScalesGiveWholeWindowSizesAndMousePointsReadBackInDesignUnits)
{
    struct Case
    {
        double scale;
        int width, height;
    };
    // The design is 1880 by 1044, so 0.7 gives 1316 by 730.8, rounded to 731.
    for (const auto& c : { Case { layout::minScale, 658, 365 }, Case { layout::defaultScale, 1316, 731 },
                           Case { layout::maxScale, 2820, 1566 } })
    {
        const auto window = DesignSpace::atScale (c.scale);
        EXPECT_EQ (window.getWidth(), c.width) << c.scale;
        EXPECT_EQ (window.getHeight(), c.height) << c.scale;
        const auto back = window.toDesign (window.toPixels (juce::Point<float> (1471.0f, 45.0f)));
        EXPECT_NEAR (back.x, 1471.0f, 1.0e-3f) << c.scale;
        EXPECT_NEAR (back.y, 45.0f, 1.0e-3f) << c.scale;
    }
    // The dB-range button's corner at 100 %.
    const auto at = DesignSpace (1316, 731).toDesign ({ 1029.7f, 31.5f });
    EXPECT_NEAR (at.x, 1471.0f, 1.0e-3f);
    EXPECT_NEAR (at.y, 45.0f, 1.0e-3f);
}

} // namespace korvel
