#pragma once

// The curve plot's rounded rectangle with its edges snapped to whole device pixels. The static
// panel paints the plot with it and whatever is drawn over the plot clips to it, so both agree
// on every pixel of the edges and the rounded corners.

#include "editor/frame/DesignLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace korvel::plotshape
{
// The plot in device pixels at unitsToPixels pixels per design unit.
inline juce::Rectangle<float> pixelBounds (float unitsToPixels) noexcept
{
    const auto plot = layout::plotBox.toFloat();
    const float left = std::round (plot.getX() * unitsToPixels);
    const float top = std::round (plot.getY() * unitsToPixels);
    return { left, top, std::round (plot.getRight() * unitsToPixels) - left,
             std::round (plot.getBottom() * unitsToPixels) - top };
}

// The same outline in design units, for drawing under the editor's scale transform.
inline juce::Path outlineInUnits (float unitsToPixels)
{
    juce::Path outline;
    outline.addRoundedRectangle (pixelBounds (unitsToPixels) / unitsToPixels, layout::plotCornerRadius);
    return outline;
}
} // namespace korvel::plotshape
