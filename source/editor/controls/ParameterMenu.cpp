/*
 * Builds the menu for a control's parameter and carries out the chosen entry, matching the two by
 * their item ids.
 */
#include "editor/controls/ParameterMenu.h"

#include "core/plugin/ParameterWrite.h"

namespace korvel::parametermenu
{

juce::PopupMenu build (bool canEnterValue)
{
    juce::PopupMenu menu;
    menu.addItem (setToDefault, "Set to default");
    if (canEnterValue)
        menu.addItem (enterValue, "Enter value...");
    return menu;
}

void apply (int item, juce::RangedAudioParameter& parameter, juce::Component& control)
{
    // In JUCE getDefaultValue is normalised, 0 to 1, not in the parameter's own units.
    if (item == setToDefault)
        moveParameter (parameter, parameter.getDefaultValue(), AsGesture::yes);
    else if (item == enterValue)
        if (auto* slider = dynamic_cast<juce::Slider*> (&control))
            slider->showTextBox();
}

} // namespace korvel::parametermenu
