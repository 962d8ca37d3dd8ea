/*
 * Converts mouse positions to design units and feeds them to the dot editing, whose hover, wheel
 * and double-click calls answer whether a repaint is due. The logo box is tested in the same
 * units, for the cursor and for the click that opens the site. A press starts a gesture that
 * dragging continues and release ends; a press on the logo returns before it reaches the dots.
 */
#include "editor/frame/KorvelEditor.h"

#include "editor/frame/DesignLayout.h"
#include "editor/frame/DesignSpace.h"

namespace korvel
{

juce::Point<float> KorvelEditor::toDesignUnits (const juce::MouseEvent& e) const
{
    return DesignSpace::of (*this).toDesign (e.position);
}

void KorvelEditor::repaintDots()
{
    repaintDesignArea (layout::dotRepaintBox);
}

void KorvelEditor::mouseMove (const juce::MouseEvent& e)
{
    const auto p = toDesignUnits (e);
    overLogo = layout::logoBox.toFloat().contains (p);
    if (dots.hover (dotView(), p))
        repaintDots();
    const bool pointing = overLogo || dots.getHovered().exists();
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void KorvelEditor::mouseExit (const juce::MouseEvent&)
{
    overLogo = false;
    dots.leave();
    repaintDots();
}

void KorvelEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = toDesignUnits (e);
    if (layout::logoBox.toFloat().contains (p))
    {
        // openSite can be replaced, and calling an empty std::function would throw.
        if (openSite)
            openSite (juce::URL (siteAddress));
        return;
    }
    dots.press (dotView(), p, e.mods.isAltDown());
}

void KorvelEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (! dots.getDragged().exists())
        return;
    dots.drag (dotView(), toDesignUnits (e), e.mods.isShiftDown());
    repaintDots();
}

void KorvelEditor::mouseUp (const juce::MouseEvent&)
{
    // This also runs after a press on the logo or on empty space, when no dot is held.
    dots.release();
    repaintDots();
}

void KorvelEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (dots.doubleClick (dotView(), toDesignUnits (e)))
        repaintDots();
}

void KorvelEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel turn the dots don't use goes on to the base class, which passes it to the parent
    // component.
    if (dots.wheel (dotView(), toDesignUnits (e), wheel.deltaY))
        repaintDots();
    else
        juce::AudioProcessorEditor::mouseWheelMove (e, wheel);
}

} // namespace korvel
