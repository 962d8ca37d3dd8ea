/*
 * Joins the latency and match lines into one string, keeps it, and splits it at the line break
 * again when it is drawn. What compose returns is meant for update, which compares it with the
 * kept text so that the caller repaints only after a change.
 */
#include "editor/bar/StatusText.h"

#include "core/plugin/Version.h"
#include "editor/frame/DesignLayout.h"
#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"

namespace korvel
{
namespace
{
const juce::Rectangle<float> latencyLineBox = layout::latencyLineBox.toFloat();
const juce::Rectangle<float> matchLineBox = layout::matchLineBox.toFloat();
constexpr float versionGap = 10.0f;
} // namespace

juce::String StatusText::compose (const Inputs& in)
{
    juce::String match;
    // A negative figure brings its own minus sign, so only zero and above get a plus: 2.0 reads
    // "MATCH +2.0 dB on bypass".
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
    const auto font = panelfonts::font (11.0f, true);
    const auto latencyLine = text.upToFirstOccurrenceOf ("\n", false, false);
    g.setFont (font);
    g.setColour (palette::paleText);
    g.drawText (latencyLine, latencyLineBox, juce::Justification::centredRight, false);
    g.drawText (text.fromFirstOccurrenceOf ("\n", false, false), matchLineBox, juce::Justification::centredRight, false);

    // The version sits quietly to the left of the latency, where support asks for both.
    auto versionBox = latencyLineBox;
    // Takes the latency text's width and the gap off the right, so the version ends 10 units
    // before that text however many digits it has. The width has to come from the font the latency
    // was drawn in, not the version's.
    versionBox.removeFromRight (font.getStringWidthFloat (latencyLine) + versionGap);
    g.setFont (panelfonts::font (11.0f, false));
    g.setColour (palette::greyText);
    g.drawText (versionText(), versionBox, juce::Justification::centredRight, false);
}

juce::String StatusText::versionText()
{
    return juce::String ("v") + productVersion;
}

} // namespace korvel
