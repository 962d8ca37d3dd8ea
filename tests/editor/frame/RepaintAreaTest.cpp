/*
 * Checks that a box in design units maps to whole window pixels that fully cover it, kept within
 * the window.
 */
#include "editor/frame/RepaintArea.h"

#include <gtest/gtest.h>

namespace korvel
{

TEST (RepaintArea, DesignBoxesBecomeEnclosingPixelsWithAMarginInsideTheWindow)
{
    struct Case
    {
        // The last box ends at 4 x 0.35 = 1.4, rounds out to 2 and gains 2 of margin; its left
        // edge stays at 0.
        layout::Box box;
        int width, height;
        juce::Rectangle<int> expected;
    };
    // The meter area at 100 % is 1111.6, 27.3 .. 1261.4, 235.9 in pixels.
    for (const auto& c : { Case { layout::meterArea, 1316, 731, { 1109, 25, 155, 213 } },
                           Case { layout::meterArea, 1880, 1044, { 1586, 37, 218, 302 } },
                           Case { { 1870, 1034, 10, 10 }, 1316, 731, { 1307, 721, 9, 10 } },
                           Case { { 0, 0, 4, 4 }, 658, 365, { 0, 0, 4, 4 } } })
        EXPECT_EQ (layout::windowRepaintArea (c.box, c.width, c.height), c.expected) << c.expected.toString();
}

} // namespace korvel
