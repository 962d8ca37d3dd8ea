#include "editor/ParamControls.h"

namespace korvel
{

void ParamKnob::detach()
{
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
}

} // namespace korvel
