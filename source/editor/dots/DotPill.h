#pragma once

// The value pill: a rounded read-out of a band's settings over its dot (also used for the KEY
// mode caption).

#include "editor/dots/DotTables.h"

#include <juce_graphics/juce_graphics.h>

namespace korvel::dots
{
// What an equaliser dot's pill reads; unused amounts are ignored.
struct EqReading
{
    juce::String frequencyChoice;
    float boost = 0.0f;
    float atten = 0.0f;
    float bandwidth = 0.0f;
};

// What a key dot's pill reads; `shape` is the bell's Q or a filter's slope choice index.
struct KeyReading
{
    double hz = 1000.0;
    float gainDb = 0.0f;
    float shape = 0.0f;
    bool on = false;
};

juce::String eqPillText (const EqDot&, const EqReading&);
juce::String keyPillText (const KeyDot&, const KeyReading&);
// "950 Hz", "1.25 kHz", "12.5 kHz".
juce::String keyFrequencyText (double hz);

juce::Font pillFont();
inline constexpr float pillHeight = 20.0f;

// The pill for a dot at `dot`: centred over it inside the plot, below it when there is no room above.
juce::Rectangle<float> pillBoxFor (const juce::String& text, juce::Point<float> dot);
// A pill of the text's width centred on x with the given top.
juce::Rectangle<float> pillBoxCentredAt (const juce::String& text, float centreX, float top);

void drawPill (juce::Graphics&, const juce::String& text, juce::Rectangle<float> box, juce::Colour background,
               juce::Colour textColour);
} // namespace korvel::dots
