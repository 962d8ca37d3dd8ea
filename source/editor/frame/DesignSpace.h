#pragma once

#include "editor/frame/DesignLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvel
{

// The panel is laid out in design units and drawn scaled as a whole; a DesignSpace converts
// between those units and the pixels of a window or an image of a given size.
class DesignSpace
{
public:
    DesignSpace (int pixelWidth, int pixelHeight) noexcept
        : width (pixelWidth)
        , height (pixelHeight)
    {
    }

    static DesignSpace of (const juce::Component& window) noexcept { return { window.getWidth(), window.getHeight() }; }

    // The window at a scale: the panel's size in pixels, rounded to whole pixels.
    static DesignSpace atScale (double scale) noexcept
    {
        return { juce::roundToInt (scale * layout::designWidth), juce::roundToInt (scale * layout::designHeight) };
    }

    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    // Pixels per design unit; the width decides, as the aspect ratio is fixed.
    double scale() const noexcept { return width / (double) layout::designWidth; }
    juce::AffineTransform designToPixels() const noexcept { return juce::AffineTransform::scale (pixelsPerUnit()); }

    juce::Point<float> toDesign (juce::Point<float> pixels) const noexcept { return pixels / pixelsPerUnit(); }
    juce::Point<float> toPixels (juce::Point<float> design) const noexcept { return design * pixelsPerUnit(); }
    juce::Rectangle<float> toPixels (const layout::Box& box) const noexcept { return box.toFloat() * pixelsPerUnit(); }
    juce::Rectangle<int> enclosingPixels (const layout::Box& box) const noexcept
    {
        return toPixels (box).getSmallestIntegerContainer();
    }

    // What to repaint for a box: its pixels with a margin for antialiased edges, inside the window.
    juce::Rectangle<int> repaintArea (const layout::Box& box) const noexcept
    {
        return enclosingPixels (box).expanded (2).getIntersection ({ width, height });
    }

private:
    float pixelsPerUnit() const noexcept { return (float) scale(); }

    int width, height;
};

} // namespace korvel
