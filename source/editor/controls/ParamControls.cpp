/*
 * Handles the mouse and keys of the panel's sliders and buttons and ties them to parameters. A
 * right click is turned aside before the base class sees it; other presses go on to it, while the
 * movement of a rotary drag is worked out here. Key changes open and close their own gesture,
 * since no drag does it for them. attach and detach keep the attachment and the control's
 * parameter pointer in step, and the keys rely on that pointer.
 */
#include "editor/controls/ParamControls.h"

#include <cmath>

namespace korvel
{

namespace
{
// Keys with Ctrl, Alt or Cmd belong to the editor and the host.
bool plainKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return ! (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());
}

// A right click goes to the parameter menu and nowhere else; true when it was one.
bool toContextMenu (const juce::MouseEvent& e, const std::function<void (const juce::MouseEvent&)>& onContextMenu)
{
    if (! e.mods.isPopupMenu())
        return false;
    if (onContextMenu)
        onContextMenu (e);
    return true;
}
} // namespace

void PanelSlider::mouseDown (const juce::MouseEvent& e)
{
    if (toContextMenu (e, onContextMenu))
        return;
    juce::Slider::mouseDown (e);
    // Taken after the base class has handled the press, so a change it made to the value is
    // already counted.
    lastDrag = e.position;
    dragProportion = valueToProportionOfLength (getValue());
}

// Knobs follow the mouse from where it last was rather than from where the drag began, so that
// pressing or letting go of Shift in the middle of a drag changes the speed without a jump.
void PanelSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (getSliderStyle() != juce::Slider::RotaryHorizontalVerticalDrag)
    {
        juce::Slider::mouseDrag (e);
        return;
    }
    // No thumb is held when the base class did not start a drag, as after a right click that
    // mouseDown kept from it.
    if (e.mods.isPopupMenu() || getThumbBeingDragged() < 0 || ! isEnabled())
        return;
    // Right and up both raise the value: 12 units right and 12 up make 24, a tenth of the range at
    // a sensitivity of 240.
    const double moved = (e.position.x - lastDrag.x) + (lastDrag.y - e.position.y);
    lastDrag = e.position;
    const double scale = e.mods.isShiftDown() ? fineFactor : 1.0;
    // The position is kept unsnapped, so that small moves on a stepped knob add up instead of
    // rounding back to the same step. Clamping it here means a drag past the end leaves nothing to
    // undo before the knob turns back.
    dragProportion = juce::jlimit (0.0, 1.0, dragProportion + moved * scale / (double) getMouseDragSensitivity());
    setValue (snapValue (proportionOfLengthToValue (dragProportion), absoluteDrag), juce::sendNotificationSync);
}

void PanelSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! e.mods.isShiftDown())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }
    auto fine = wheel;
    fine.deltaX *= (float) fineFactor;
    fine.deltaY *= (float) fineFactor;
    juce::Slider::mouseWheelMove (e, fine);
}

double PanelSlider::steppedValue (int steps, bool coarse)
{
    const double low = getMinimum(), high = getMaximum(), interval = getInterval();
    if (interval > 0.0)
    {
        // A coarse step is about a tenth of the intervals, but at least one: 0 to 10 by 0.5 has 20
        // intervals and moves by 2, or 1.0, while four choices have 3 and move by 1.
        const double intervals = std::round ((high - low) / interval);
        const double perStep = coarse ? juce::jmax (1.0, std::round (intervals / 10.0)) : 1.0;
        return juce::jlimit (low, high, getValue() + steps * perStep * interval);
    }
    // Without an interval the steps are 1 % or 10 % of the knob's travel, not of its value, so a
    // skewed range still turns evenly.
    const double perStep = coarse ? 0.1 : 0.01;
    const double proportion = juce::jlimit (0.0, 1.0, valueToProportionOfLength (getValue()) + steps * perStep);
    return proportionOfLengthToValue (proportion);
}

bool PanelSlider::keyPressed (const juce::KeyPress& key)
{
    // False passes the key on to the parent components.
    if (! plainKey (key) || ! isEnabled())
        return false;
    if (key.isKeyCode (juce::KeyPress::homeKey))
    {
        returnToDefault();
        return true;
    }
    // Tab passes the value box by, so Enter is the keyboard's way into it.
    if (key.isKeyCode (juce::KeyPress::returnKey) && isTextBoxEditable() && getTextBoxPosition() != NoTextBox)
    {
        showTextBox();
        return true;
    }
    const int code = key.getKeyCode();
    int steps = 0;
    bool coarse = false;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        steps = 1;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        steps = -1;
    else if (code == juce::KeyPress::pageUpKey)
        steps = 1, coarse = true;
    else if (code == juce::KeyPress::pageDownKey)
        steps = -1, coarse = true;
    else
        return false;
    setAsGesture (steppedValue (steps, coarse));
    return true;
}

void PanelSlider::returnToDefault()
{
    // The default is held as 0 to 1 and has to be converted to the slider's units; without a
    // parameter there is no default to go to.
    if (parameter != nullptr)
        setAsGesture (parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

void PanelSlider::setAsGesture (double value)
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();
    // Sent synchronously so that the change reaches the parameter between the gesture's begin and
    // end.
    setValue (value, juce::sendNotificationSync);
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

void PanelButton::mouseDown (const juce::MouseEvent& e)
{
    if (! toContextMenu (e, onContextMenu))
        juce::TextButton::mouseDown (e);
}

void PanelButton::mouseUp (const juce::MouseEvent& e)
{
    // mouseDown kept the right press from the button, so its release is kept back as well.
    if (! e.mods.isPopupMenu())
        juce::TextButton::mouseUp (e);
}

bool PanelButton::keyPressed (const juce::KeyPress& key)
{
    if (plainKey (key) && key.isKeyCode (juce::KeyPress::homeKey) && parameter != nullptr && isEnabled())
    {
        const bool on = parameter->getDefaultValue() >= 0.5f;
        // A switch already at its default opens no gesture, yet the key still counts as handled.
        if (on != getToggleState())
        {
            parameter->beginChangeGesture();
            setToggleState (on, juce::sendNotificationSync);
            parameter->endChangeGesture();
        }
        return true;
    }
    return juce::TextButton::keyPressed (key);
}

void ParamKnob::attach (juce::RangedAudioParameter& param, juce::UndoManager* undo)
{
    // The new attachment is built before the assignment drops the old one, so without this both
    // would be tied to the slider for a moment.
    detach();
    attachment = std::make_unique<juce::SliderParameterAttachment> (param, slider, undo);
    slider.parameter = &param;
}

void ParamKnob::detach()
{
    // A knob can be let go of in the middle of a drag, for instance when its strip is bound to
    // another set. The release has to come while the attachment still exists, or the parameter's
    // gesture would stay open.
    if (slider.getThumbBeingDragged() >= 0)
    {
        // The slider ends its drag (and the attachment its gesture) on a mouse-up.
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent up (source, {}, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                   juce::MouseInputSource::defaultTiltY, &slider, &slider, now, {}, now, 1, true);
        slider.mouseUp (up);
    }
    attachment.reset();
    // Cleared along with the attachment, so that Home and the arrow keys do not reach a parameter
    // the knob has left.
    slider.parameter = nullptr;
}

void ParamSwitch::attach (juce::RangedAudioParameter& param, juce::UndoManager* undo)
{
    detach();
    attachment = std::make_unique<juce::ButtonParameterAttachment> (param, button, undo);
    button.parameter = &param;
}

void ParamSwitch::detach()
{
    // A switch has no drag to end first, unlike a knob.
    attachment.reset();
    button.parameter = nullptr;
}

} // namespace korvel
