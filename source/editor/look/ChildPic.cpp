/*
 * Paints a component into an image measured in physical pixels and draws that image until it goes
 * stale. The invalidate calls only clear a flag, so the repainting waits for the next paint.
 */
#include "editor/look/ChildPic.h"

namespace korvel
{

void ChildPic::paint (juce::Graphics& g)
{
    const float p = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto exact = component.getBounds().toFloat() * p;
    const auto rounded = exact.getSmallestIntegerContainer();
    // Bounds may start between pixels: x 10 at scale 1.25 is 12.5, the image starts at 12 and the
    // offset is 0.5. It is added when the image is painted and taken out when it is drawn.
    const juce::Point<float> offset { exact.getX() - (float) rounded.getX(), exact.getY() - (float) rounded.getY() };

    if (! valid || p != pixelScale || rounded != pixelArea)
    {
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, rounded.getWidth()), juce::jmax (1, rounded.getHeight()), true);
        {
            juce::Graphics imageGraphics (image);
            imageGraphics.addTransform (juce::AffineTransform::scale (p).translated (offset));
            component.paintEntireComponent (imageGraphics, true);
        }
        valid = true;
        pixelScale = p;
        pixelArea = rounded;
    }

    // The component was painted with its alpha ignored, so it is applied once, here, and a change
    // of alpha needs no new image.
    g.setOpacity (component.getAlpha());
    g.drawImageTransformed (image, juce::AffineTransform::translation (-offset).scaled (1.0f / p));
}

bool ChildPic::invalidateAll()
{
    valid = false;
    return true;
}

bool ChildPic::invalidate (const juce::Rectangle<int>&)
{
    valid = false;
    return true;
}

void ChildPic::releaseResources()
{
    image = {};
    valid = false;
}

} // namespace korvel
