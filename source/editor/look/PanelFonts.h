#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's one typeface family, embedded so the panel's text looks the same on every machine.
namespace korvel::panelfonts
{
juce::Typeface::Ptr regular();
juce::Typeface::Ptr bold();

juce::Font font (float height, bool isBold);

// The same height and weight in the embedded family (for fonts the framework's controls carry).
juce::Font embedded (const juce::Font& original);
} // namespace korvel::panelfonts
