/*
 * Formats the latency and loudness-match readout as one string with a line break, which update()
 * compares as a whole and paint() splits again into two right-aligned boxes.
 */
#include "editor/StatusText.h"

#include "editor/Palette.h"
#include "editor/PanelFonts.h"

namespace korvel
{
namespace
{
const juce::Rectangle<float> latencyLineBox { 1430.0f, 1001.0f, 372.0f, 13.0f };
const juce::Rectangle<float> matchLineBox { 1430.0f, 1015.0f, 372.0f, 13.0f };
} // namespace

juce::String StatusText::compose (const Inputs& in)
{
    // The break is added even when match stays empty, so paint() can rely on it. The plus sign is
    // added by hand because a number's text carries only a minus: 2.5 gives "MATCH +2.5 dB on
    // bypass".
    juce::String match;
    if (in.matchOn)
        match = in.matchValid ? "MATCH " + juce::String (in.matchDb >= 0.0f ? "+" : "") + juce::String (in.matchDb, 1)
                + " dB on bypass"
                              : juce::String ("MATCH learning...");
    return "LATENCY " + juce::String (in.latencySamples) + " smp\n" + match;
}

bool StatusText::update (const juce::String& newText)
{
    if (newText == text)
        return false;
    text = newText;
    return true;
}

void StatusText::paint (juce::Graphics& g) const
{
    g.setFont (panelfonts::font (11.0f, true));
    g.setColour (palette::paleText);
    g.drawText (text.upToFirstOccurrenceOf ("\n", false, false), latencyLineBox, juce::Justification::centredRight, false);
    g.drawText (text.fromFirstOccurrenceOf ("\n", false, false), matchLineBox, juce::Justification::centredRight, false);
}

} // namespace korvel
