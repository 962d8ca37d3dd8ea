#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace korvel::choicelabels
{
// The short panel text of a choice: "Off" -> "OFF", "1.5 kHz" -> "1.5k", "50 Hz" -> "50",
// "4:1" -> "4", anything else whole.
juce::String shortText (const juce::String& choice);

struct Placed
{
    juce::String text;
    juce::Rectangle<float> box;
};

// The labels of a stepped knob around its rotary area, in the slider's parent's coordinates.
std::vector<Placed> place (juce::Slider& slider, const juce::StringArray& choices, const juce::Font& font);

// Draws them in the knob's value colour.
void draw (juce::Graphics& g, juce::Slider& slider, const juce::StringArray& choices);

inline constexpr float fontHeight = 10.5f;
} // namespace korvel::choicelabels
