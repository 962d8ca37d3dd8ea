/*
 * Builds the text of a dot's value pill, sizes and places its box, and draws it. The text comes
 * first, because a box's width is measured from it; the caller then hands both to the drawing.
 * Measuring and drawing share one font, so a font change keeps box and text in step.
 */
#include "editor/dots/DotPill.h"

#include "editor/frame/DesignLayout.h"
#include "editor/look/PanelFonts.h"

#include <cmath>

namespace korvel::dots
{

namespace
{
const juce::String gap ("   ");

float pillWidth (const juce::String& text)
{
    // Total for both sides: the centred text gets 8 units left and right.
    constexpr float padding = 16.0f;
    return pillFont().getStringWidthFloat (text) + padding;
}
} // namespace

juce::String eqPillText (const EqDot& dot, const EqReading& r)
{
    // The cut filters have neither amount nor bandwidth, so their pill ends after the frequency.
    auto text = juce::String (dot.longName) + gap + r.frequencyChoice;
    if (dot.hasBoth())
        text << gap << "BOOST " << juce::String (r.boost, 1) << gap << "ATTEN " << juce::String (r.atten, 1);
    else if (dot.hasOnlyBoost())
        text << gap << juce::String (r.boost, 1);
    else if (dot.hasOnlyAtten())
        text << gap << juce::String (r.atten, 1);
    if (dot.bandwidth != none)
        text << gap << "BW " << juce::String (r.bandwidth, 1);
    return text;
}

juce::String keyFrequencyText (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String keyPillText (const KeyDot& dot, const KeyReading& r)
{
    auto text = juce::String (dot.longName) + gap + keyFrequencyText (r.hz);
    // A minus comes with the number itself, so only the plus is added: 2.5 reads "+2.5 dB", and
    // zero has no sign.
    if (dot.gain != none)
        text << gap << (r.gainDb > 0.0f ? "+" : "") << juce::String (r.gainDb, 1) << " dB";
    if (dot.hasQ())
        text << gap << "Q " << juce::String (r.shape, 2);
    if (dot.hasSlope())
    {
        // Here the shape value is a choice index held as a float, turned into a position in the
        // parameter's own list of labels.
        const auto& slope = definition (dot.shape);
        text << gap << slope.choices.items[choiceIndex (r.shape, slope)];
    }
    if (! r.on)
        text << gap << "(off)";
    return text;
}

juce::Font pillFont()
{
    return panelfonts::font (11.5f, true);
}

juce::Rectangle<float> pillBoxFor (const juce::String& text, juce::Point<float> dot)
{
    constexpr float raise = 42.0f, drop = 22.0f;
    const float w = pillWidth (text);
    // The left limit is applied last and wins if a pill is wider than the span. A 200-wide pill
    // for a dot at x 310 would start at 210 and is moved to 298.
    const float x = juce::jmax (layout::pillLeft, juce::jmin (layout::pillRight - w, dot.x - w / 2.0f));
    // Both offsets run from the dot's centre to the pill's top. With a height of 20, either side
    // leaves 22 units to the centre, clear of a lifted dot's radius of 16. A dot at y 100 puts the
    // top at 58; at y 80 it would be 38, above the limit of 43, so the pill drops to 102.
    const float top = dot.y - raise > layout::pillHighestTop ? dot.y - raise : dot.y + drop;
    return { x, top, w, pillHeight };
}

juce::Rectangle<float> pillBoxCentredAt (const juce::String& text, float centreX, float top)
{
    // No edge limits apply here, so the caller's centre and top must leave room for the text.
    const float w = pillWidth (text);
    return { centreX - w / 2.0f, top, w, pillHeight };
}

void drawPill (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, juce::Colour background,
               juce::Colour textColour)
{
    constexpr float cornerRadius = 5.0f;
    g.setColour (background);
    g.fillRoundedRectangle (box, cornerRadius);
    g.setColour (textColour);
    g.setFont (pillFont());
    g.drawText (text, box, juce::Justification::centred, false);
}
} // namespace korvel::dots
