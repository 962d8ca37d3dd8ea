/*
 * Paints the curve plot from one CurveViewFrame and builds the texts shown in it. The paint
 * function stacks the layers from back to front: analyzer, fills, labels, curve lines, then either
 * the key equaliser's curve with its pill or the off-scale markers and dots, and the banner last.
 * The helpers keep no state between calls; what they draw comes from the frame and the layout
 * constants. A curve that is absent or has the wrong length is left out while the rest is still
 * painted.
 */
#include "editor/display/CurveView.h"

#include "core/engine/curve/ResponseCurve.h"
#include "editor/bar/EngineModes.h"
#include "editor/display/AnalyzerView.h"
#include "editor/display/CurveGeometry.h"
#include "editor/dots/DotPill.h"
#include "editor/frame/DesignLayout.h"
#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"

#include <algorithm>
#include <cmath>

namespace korvel::curveview
{

// These two texts stand in when the frame brings no help of its own, this one in the dots view and
// the next in key mode.
const char* const dotsHelpText =
    "drag a dot: left / right = the switch steps, up / down = the amount (Shift = fine)   -   "
    "LF: up = boost, down = atten, Alt = atten alone   -   wheel = the amount (HB: bandwidth)   -   double click = 0";
const char* const keyHelpText =
    "drag a dot: left / right = Hz, up / down = dB (Shift = fine)   -   wheel: BL = Q, HP / LP = slope, "
    "shelves = dB   -   double click = band on / off   -   HP = SC FILTER and its Hz knob";

namespace
{
// The two alphas are nearly the same opacity in different types: withAlpha reads a float as 0 to 1
// and a uint8 as 0 to 255, and 46 / 255 is 0.18.
constexpr float fillAlpha = 0.18f;
constexpr juce::uint8 keyFillAlpha = 46;
constexpr float selectedThickness = 2.4f;
constexpr float otherThickness = 1.4f;
constexpr float offScaleMargin = 0.05f;
const juce::Rectangle<float> bannerBox = layout::bannerBox.toFloat();

float pointX (size_t j)
{
    // Points are evenly spaced on the logarithmic axis, so the index alone gives x; dividing by
    // the count less one puts the last point on the right edge.
    return curve::plotLeft + curve::plotWidth * (float) j / (float) (curvePointCount - 1);
}

bool hasCurve (const std::vector<float>* c)
{
    // Rejects an empty curve too, which paintOffScaleMarkers relies on, as it reads the extremes
    // without a check.
    return c != nullptr && c->size() == (size_t) curvePointCount;
}

juce::Path linePath (const std::vector<float>& values, double range)
{
    juce::Path p;
    for (size_t j = 0; j < values.size(); ++j)
    {
        // Values beyond the range run on outside the plot, up to three times the range, and are
        // cut by the clip set in paint, so the line leaves the plot without flattening at its
        // edge.
        const float x = pointX (j), y = curve::yForDb (values[j], range);
        if (j == 0)
            p.startNewSubPath (x, y);
        else
            p.lineTo (x, y);
    }
    return p;
}

juce::Path fillPath (const std::vector<float>& values, double range)
{
    // The outline starts and ends on the 0 dB line, so boosts fill downwards to it and cuts fill
    // upwards.
    const float zero = curve::yForDb (0.0, range);
    juce::Path p;
    p.startNewSubPath (curve::plotLeft, zero);
    for (size_t j = 0; j < values.size(); ++j)
        p.lineTo (pointX (j), curve::yForDb (values[j], range));
    p.lineTo (curve::plotLeft + curve::plotWidth, zero);
    p.closeSubPath();
    return p;
}

// The sets in drawing order: the unselected one first (outside Stereo) so the selected lies on top.
std::vector<int> passOrder (const CurveViewFrame& f)
{
    // Kept to 0 or 1, because the result is used as an index into the curve pair.
    const int selected = juce::jlimit (0, 1, f.channel);
    if (modes::isLinked (f.mode))
        return { selected };
    // The selected set has to stay last: paint recognises it by order.back().
    return { 1 - selected, selected };
}

void paintLabels (juce::Graphics& g, double range)
{
    g.setFont (panelfonts::font (10.0f, false));
    g.setColour (palette::greyText);
    for (double f : curve::gridFrequencies)
    {
        // 500 reads "500" and 2000 reads "2k".
        const auto text = f >= 1000.0 ? juce::String (juce::roundToInt (f / 1000.0)) + "k" : juce::String (juce::roundToInt (f));
        g.drawText (text, juce::Rectangle<float> (curve::xForFrequency (f) + 2.0f, layout::frequencyLabelTop, 30.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }
    // Levels count up from minus the range, so zero is not always among them: a range of 15 gives
    // -15, -9, -3, 3, 9 and 15.
    for (double v : curve::gridLevels (range))
    {
        const int n = juce::roundToInt (v);
        g.drawText ((n > 0 ? "+" : "") + juce::String (n),
                    juce::Rectangle<float> (layout::levelLabelLeft, curve::yForDb (v, range) - 6.0f, 28.0f, 12.0f),
                    juce::Justification::centredLeft, false);
    }
}

void paintOffScaleMarkers (juce::Graphics& g, const std::vector<float>& values, double range, juce::Colour colour)
{
    // Among equal extremes this yields the first lowest and the last highest point, which decides
    // where a marker sits on a flat stretch.
    const auto [lowest, highest] = std::minmax_element (values.begin(), values.end());
    g.setFont (panelfonts::font (12.0f, true));
    g.setColour (colour);

    auto marker = [&] (std::vector<float>::const_iterator at, bool top) {
        const float xm = pointX ((size_t) (at - values.begin()));
        const auto& spot = top ? layout::offScaleTop : layout::offScaleBottom;
        juce::Path triangle;
        triangle.addTriangle (xm, spot.apexY, xm - 6.0f, spot.baseY, xm + 6.0f, spot.baseY);
        g.fillPath (triangle);
        // The text normally starts 9 units right of the peak. Near the sides it is held within the
        // layout's limits while the triangle stays at the peak's own x.
        const float boxX = juce::jlimit (layout::offScaleTextMinX, layout::offScaleTextMaxX, xm + 9.0f);
        g.drawText (levelText (*at), juce::Rectangle<float> (boxX, spot.textTop, 70.0f, 16.0f),
                    juce::Justification::centredLeft, false);
    };

    // The margin keeps a curve that just touches the range from being marked: at 24 dB a marker
    // needs more than 24.05. One curve can get both markers.
    if (*highest > range + offScaleMargin)
        marker (highest, true);
    if (*lowest < -range - offScaleMargin)
        marker (lowest, false);
}

void paintLegend (juce::Graphics& g, RoutingMode mode)
{
    // Linked modes draw a single curve, so there is nothing to tell apart.
    if (modes::isLinked (mode))
        return;
    g.setFont (panelfonts::font (11.0f, true));
    g.setColour (palette::amber);
    g.drawText (mode == RoutingMode::midSide ? "MID" : "LEFT", layout::legendBoxes[0].toRect(), juce::Justification::centredLeft, false);
    g.setColour (palette::cyan);
    g.drawText (mode == RoutingMode::midSide ? "SIDE" : "RIGHT", layout::legendBoxes[1].toRect(), juce::Justification::centredLeft, false);
}

void paintHelpLine (juce::Graphics& g, const juce::String& text)
{
    g.setFont (panelfonts::font (11.0f, false));
    g.setColour (palette::greyText);
    g.drawText (text, layout::helpLineBox.toRect(), juce::Justification::centred, false);
}

void paintKeyPill (juce::Graphics& g, RoutingMode mode, int channel)
{
    const auto text = keyPillText (mode, channel);
    dots::drawPill (g, text, dots::pillBoxCentredAt (text, layout::keyPillCentreX, layout::keyPillTop), palette::channelColour (channel),
                    palette::buttonTextOn);
}

void paintKeySource (juce::Graphics& g, KeyFeed feed, int channel)
{
    const auto text = keySourceText (feed);
    // The internal key has no text, so nothing is drawn for it.
    if (text.isEmpty())
        return;
    g.setFont (panelfonts::font (11.5f, true));
    g.setColour (feed == KeyFeed::externalMissing ? palette::warningText : palette::channelColour (channel));
    g.drawText (text, layout::keySourceBox.toRect(), juce::Justification::centred, false);
}

void paintBanner (juce::Graphics& g, const CurveViewFrame& f)
{
    // The banners share one box, so the first that applies wins: bypass, then a solo band, then
    // the soloed filters.
    if (f.bypass)
    {
        g.setFont (panelfonts::font (14.0f, true));
        g.setColour (palette::lightText);
        g.drawText ("BYPASS", bannerBox, juce::Justification::topRight, false);
        return;
    }
    if (f.soloBand.ok)
    {
        g.setColour (palette::cyan);
        // An edge that is absent (0) or lies on or beyond the axis ends gets no line; the others
        // get one 2 units wide, centred on the frequency.
        for (double edge : { f.soloBand.hpHz, f.soloBand.lpHz })
            if (edge > 20.0 && edge < 20000.0)
                g.fillRect (juce::Rectangle<float> (curve::xForFrequency (edge) - 1.0f, layout::plotBox.toFloat().getY(),
                                                    2.0f, layout::plotBox.toFloat().getHeight()));
        g.setFont (panelfonts::font (13.0f, true));
        g.drawText (soloBannerText (f.soloBand), bannerBox, juce::Justification::topRight, false);
        return;
    }
    if (f.solo == soloChoice::filters)
    {
        g.setFont (panelfonts::font (13.0f, true));
        g.setColour (palette::cyan);
        g.drawText ("S: WHAT THE CUTS TAKE AWAY", bannerBox, juce::Justification::topRight, false);
    }
}
} // namespace

juce::String levelText (double db)
{
    // Only the plus has to be added, as negative numbers bring their own sign.
    return (db > 0.0 ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String soloFrequencyText (double hz)
{
    // 440 reads "440 Hz" and 2500 reads "2.5 kHz".
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, hz < 10000.0 ? 1 : 0) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String soloBannerText (const SoloBandRange& band)
{
    juce::String text ("S: LISTENING ");
    // An edge of 0 or less means that side is open. Edges 0 and 300 read "below 300 Hz", 300 and 0
    // "above 300 Hz", 300 and 2500 "300 Hz - 2.5 kHz".
    if (band.hpHz <= 0.0)
        return text + "below " + soloFrequencyText (band.lpHz);
    if (band.lpHz <= 0.0)
        return text + "above " + soloFrequencyText (band.hpHz);
    return text + soloFrequencyText (band.hpHz) + " - " + soloFrequencyText (band.lpHz);
}

juce::String keyPillText (RoutingMode mode, int keyEditChannel)
{
    // Rows follow the numbers modes::choiceOf returns, columns the channel; the stereo row repeats
    // its name so that either channel reads the same.
    static const char* const names[3][2] { { "STEREO", "STEREO" }, { "LEFT", "RIGHT" }, { "MID", "SIDE" } };
    const int c = juce::jlimit (0, 1, keyEditChannel);
    return juce::String ("KEY   FET ") + names[modes::choiceOf (mode)][c] + "   -   the EQ is locked (KEY again: back)";
}

juce::String keySourceText (KeyFeed feed)
{
    switch (feed)
    {
        case KeyFeed::external: return "EXTERNAL KEY";
        case KeyFeed::externalMissing: return "EXTERNAL KEY  -  NOT CONNECTED, USING THE INTERNAL KEY";
        case KeyFeed::internal: break;
    }
    return {};
}

void paint (juce::Graphics& g, const CurveViewFrame& f)
{
    // Puts the caller's clip, colour and font back on leaving; until then the clip below holds for
    // every layer, the dots callback included.
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (layout::plotBox.toRect());

    if (f.analyzer && f.analyzerView != nullptr)
        f.analyzerView->paint (g);

    // A negative channel means key mode is off.
    const bool keyMode = f.keyEditChannel >= 0;
    const auto order = passOrder (f);
    auto curveOf = [&f] (int set) -> const std::vector<float>* {
        if (f.responses == nullptr)
            return nullptr;
        const auto* c = &(*f.responses)[(size_t) set];
        // Null stands for a missing or unfinished curve, and each loop below skips it.
        return hasCurve (c) ? c : nullptr;
    };

    // All fills come before any line, so the second set's fill cannot cover the first set's line.
    if (! keyMode)
        for (int set : order)
            if (const auto* c = curveOf (set))
            {
                g.setColour (palette::channelColour (set).withAlpha (fillAlpha));
                g.fillPath (fillPath (*c, f.dbRange));
            }

    // Painted over the fills but under the curve lines.
    paintLabels (g, f.dbRange);
    paintLegend (g, f.mode);

    for (int set : order)
        if (const auto* c = curveOf (set))
        {
            const bool selected = set == order.back();
            // In key mode both response curves lose their fill and channel colour and take the
            // thinner stroke, leaving the key curve as the only thick line.
            g.setColour (keyMode ? palette::keyModeLine : palette::channelColour (set));
            const float thickness = ! keyMode && selected ? selectedThickness : otherThickness;
            g.strokePath (linePath (*c, f.dbRange), juce::PathStrokeType (thickness, juce::PathStrokeType::curved));
        }

    if (keyMode)
    {
        const int channel = juce::jlimit (0, 1, f.keyEditChannel);
        // The key curve may be empty until it is next computed; the dots, pill and help line are
        // painted all the same.
        if (hasCurve (f.keyCurve))
        {
            const auto colour = palette::channelColour (channel);
            g.setColour (colour.withAlpha (keyFillAlpha));
            g.fillPath (fillPath (*f.keyCurve, f.dbRange));
            g.setColour (colour);
            g.strokePath (linePath (*f.keyCurve, f.dbRange), juce::PathStrokeType (selectedThickness, juce::PathStrokeType::curved));
        }
        if (f.paintDots)
            f.paintDots (g);
        paintKeyPill (g, f.mode, channel);
        paintKeySource (g, f.keyFeed, channel);
        paintHelpLine (g, f.help.isNotEmpty() ? f.help : juce::String (keyHelpText));
    }
    else
    {
        // Markers belong to the response curves and are left out in key mode.
        for (int set : order)
            if (const auto* c = curveOf (set))
                paintOffScaleMarkers (g, *c, f.dbRange, palette::channelColour (set));
        if (f.dotsView)
        {
            if (f.paintDots)
                f.paintDots (g);
            paintHelpLine (g, f.help.isNotEmpty() ? f.help : juce::String (dotsHelpText));
        }
        else if (f.help.isNotEmpty())
        {
            paintHelpLine (g, f.help);
        }
    }

    // Outside the branches and last, so the banner lies on top in both modes.
    paintBanner (g, f);
}

} // namespace korvel::curveview
