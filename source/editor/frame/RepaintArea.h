#pragma once

#include "editor/frame/DesignLayout.h"

// Regions the editor paints itself are kept in design units; a repaint needs them in window
// pixels, rounded outwards with a margin for antialiased edges.
namespace korvel::layout
{
inline juce::Rectangle<int> windowRepaintArea (const Box& box, int windowWidth, int windowHeight)
{
    const float s = (float) windowWidth / (float) designWidth;
    return (box.toFloat() * s).getSmallestIntegerContainer().expanded (2).getIntersection ({ windowWidth, windowHeight });
}
} // namespace korvel::layout
