#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The panel's own menu for a control's parameter, for hosts that offer none of their own.
namespace korvel::parametermenu
{
enum Item
{
    setToDefault = 1,
    enterValue = 2
};

// "Set to default", and "Enter value..." where the control has a value box to type into.
juce::PopupMenu build (bool canEnterValue);

// Carries out a chosen item on the control; 0 (dismissed) and unknown items do nothing.
void apply (int item, juce::RangedAudioParameter&, juce::Component& control);
} // namespace korvel::parametermenu
