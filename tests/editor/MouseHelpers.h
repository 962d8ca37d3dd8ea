/*
 * Builds mouse events and hands them to a component by calling its mouse handlers directly,
 * without a window's peer. The gesture helpers work from the component's centre and get their
 * events from mouseEvent, passing the press position, click count and drag flag that fit each
 * stage.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvel::testing
{

// Mouse events as a user's hand makes them, delivered straight to the component under test.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt,
                                    juce::ModifierKeys mods, int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The component is both target and originator, so positions are in its own coordinates.
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, now, downAt, now,
             clicks, dragged };
}

// Presses at the component's centre, drags by the offset in steps and lets go.
inline void drag (juce::Component& c, juce::Point<float> offset, juce::ModifierKeys mods = {})
{
    const auto start = c.getLocalBounds().toFloat().getCentre();
    const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
    c.mouseDown (mouseEvent (c, start, start, down, 1, false));
    // Ten equal steps: an offset of (0, -60) moves 6 units per event, and the tenth lands on the
    // full offset.
    for (int i = 1; i <= 10; ++i)
        c.mouseDrag (mouseEvent (c, start + offset * ((float) i / 10.0f), start, down, 1, true));
    c.mouseUp (mouseEvent (c, start + offset, start, mods, 1, true));
}

inline void click (juce::Component& c, juce::ModifierKeys mods = {})
{
    const auto at = c.getLocalBounds().toFloat().getCentre();
    c.mouseDown (mouseEvent (c, at, at, mods.withFlags (juce::ModifierKeys::leftButtonModifier), 1, false));
    c.mouseUp (mouseEvent (c, at, at, mods, 1, false));
}

// The second press carries a click count of 2. mouseDoubleClick is called by hand because calling
// mouseDown directly does not trigger it.
inline void doubleClick (juce::Component& c)
{
    const auto at = c.getLocalBounds().toFloat().getCentre();
    const juce::ModifierKeys down { juce::ModifierKeys::leftButtonModifier };
    c.mouseDown (mouseEvent (c, at, at, down, 1, false));
    c.mouseUp (mouseEvent (c, at, at, {}, 1, false));
    c.mouseDown (mouseEvent (c, at, at, down, 2, false));
    c.mouseDoubleClick (mouseEvent (c, at, at, down, 2, false));
    c.mouseUp (mouseEvent (c, at, at, {}, 2, false));
}

} // namespace korvel::testing
