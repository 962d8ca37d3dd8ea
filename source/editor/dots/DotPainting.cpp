/*
 * Paints one frame of the band dots from a ready-made DotScene, without reading parameters itself.
 * Each mark takes its size, shape and colours from its flags and the scene's channel. The pill
 * goes on last, over the dots, with its size and place worked out by the dots pill functions.
 */
#include "editor/dots/DotPainting.h"

#include "editor/dots/DotPill.h"
#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"

namespace korvel
{

namespace
{
// Equal to dots::plotInset, so a resting dot at the height limit just touches the plot's edge. A
// lifted dot has radius 16 and must still fit layout::dotRepaintBox with its outline.
constexpr float dotRadius = 14.0f;
constexpr float liftedGrowth = 2.0f;

juce::Colour outlineOf (juce::Colour fill)
{
    // Scales each channel by 10/13, so 130 becomes 100; alpha is not carried over, which leaves
    // the outline opaque.
    const auto darker = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (c * 10.0f / 13.0f); };
    return juce::Colour (darker (fill.getRed()), darker (fill.getGreen()), darker (fill.getBlue()));
}

const juce::Colour pillBackground = palette::dotInk.withAlpha ((juce::uint8) 235);

void paintMark (juce::Graphics& g, const DotScene::Mark& m, int channel)
{
    const float r = dotRadius + (m.lifted ? liftedGrowth : 0.0f);
    const auto box = juce::Rectangle<float> (m.at.x - r, m.at.y - r, 2.0f * r, 2.0f * r);

    // Inactive is tested first, so a switched-off filter turns grey but keeps its square shape.
    const auto fill = ! m.active ? palette::inactiveDot : (m.filter ? palette::filterDot : palette::channelColour (channel));
    const auto outline = m.active ? outlineOf (fill) : palette::greyText;
    const float thickness = m.lifted ? 2.2f : 1.3f;

    if (m.filter)
    {
        constexpr float cornerRadius = 4.0f;
        const auto square = box.reduced (1.0f);
        g.setColour (fill);
        g.fillRoundedRectangle (square, cornerRadius);
        g.setColour (outline);
        g.drawRoundedRectangle (square, cornerRadius, thickness);
    }
    else
    {
        g.setColour (fill);
        g.fillEllipse (box);
        g.setColour (outline);
        g.drawEllipse (box, thickness);
    }

    g.setColour (! m.active ? palette::greyText : (m.filter ? palette::dotInk : palette::buttonTextOn));
    g.setFont (panelfonts::font (11.0f, true));
    g.drawText (m.name, box, juce::Justification::centred, false);
}
} // namespace

void paintDotScene (juce::Graphics& g, const DotScene& scene)
{
    // Later marks cover earlier ones where they overlap.
    for (const auto& mark : scene.marks)
        paintMark (g, mark, scene.channel);
    if (scene.pillText.isNotEmpty())
        dots::drawPill (g, scene.pillText, dots::pillBoxFor (scene.pillText, scene.pillAt), pillBackground, palette::lightText);
}

} // namespace korvel
