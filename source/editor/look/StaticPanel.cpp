/*
 * Paints the panel's fixed parts into one opaque image and returns it until the inputs change.
 * render draws faceplate and plot in pixels, then switches to design units for titles, choice
 * labels and meter scales. The scaled faceplate and the logo are kept apart from the finished
 * image, so a change of mode or dB range redraws the panel without rescaling the faceplate.
 */
#include "editor/look/StaticPanel.h"

#include "KorvelResources.h"
#include "core/parameters/ParameterTable.h"
#include "editor/bar/EngineModes.h"
#include "editor/bar/MeterGeometry.h"
#include "editor/controls/ChoiceLabels.h"
#include "editor/display/CurveGeometry.h"
#include "editor/frame/DesignLayout.h"
#include "editor/frame/DesignSpace.h"
#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"
#include "editor/look/PlotShape.h"

namespace korvel
{

const juce::Image& StaticPanel::get (const Inputs& inputs, std::array<ChannelStrip, 2>& strips)
{
    // Only the inputs are compared. The strips are read during a render but not checked here, so a
    // knob that moves or hides does not cause a new picture by itself.
    if (! valid || ! (inputs == made))
        render (inputs, strips);
    return cache;
}

std::array<juce::String, 2> StaticPanel::stripTitles (RoutingMode mode)
{
    if (mode == RoutingMode::dual)
        return { "LEFT", "RIGHT" };
    if (mode == RoutingMode::midSide)
        return { "MID", "SIDE" };
    // Any mode other than dual and mid/side gets the linked titles.
    return { "STEREO", "LINKED" };
}

std::array<juce::Colour, 2> StaticPanel::stripTitleColours (RoutingMode mode)
{
    // In a linked mode the second title reads LINKED and names no channel of its own, so it takes
    // the pale text colour instead of the second set's cyan.
    return { palette::amber, modes::isLinked (mode) ? palette::paleText : palette::cyan };
}

juce::String StaticPanel::fetTitle (RoutingMode mode, int strip)
{
    // The strip titles would give FET STEREO and FET LINKED here, so linked modes use L and R. In
    // mid/side, strip 1 becomes FET SIDE.
    if (modes::isLinked (mode))
        return juce::String ("FET ") + (strip == 0 ? "L" : "R");
    return "FET " + stripTitles (mode)[(size_t) strip];
}

namespace
{
// The framework's own rescale leaves an opaque image uncleared, so the edge pixels the resampler
// only partly covers would blend with whatever memory held; here they blend with black.
juce::Image scaledOntoBlack (const juce::Image& art, int width, int height)
{
    juce::Image scaled (juce::Image::RGB, width, height, false);
    juce::Graphics g (scaled);
    g.fillAll (juce::Colours::black);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Width and height scale separately, so the art fills the target exactly even when its
    // proportions differ.
    g.drawImageTransformed (art,
                            juce::AffineTransform::scale ((float) width / (float) art.getWidth(),
                                                          (float) height / (float) art.getHeight()),
                            false);
    return scaled;
}
} // namespace

void StaticPanel::render (const Inputs& inputs, std::array<ChannelStrip, 2>& strips)
{
    cache = juce::Image (juce::Image::RGB, juce::jmax (1, inputs.pixelWidth), juce::jmax (1, inputs.pixelHeight), false);
    juce::Graphics g (cache);
    // The image is created uncleared, so this fill defines the pixels even when no faceplate can
    // be drawn.
    g.fillAll (juce::Colours::black);
    drawFaceplate (g, inputs);

    const DesignSpace space (inputs.pixelWidth, inputs.pixelHeight);
    // Has to come before the transform below: drawPlot multiplies by the scale itself and would
    // otherwise be scaled twice.
    drawPlot (g, (float) space.scale(), inputs.dbRange);

    g.addTransform (space.designToPixels());
    drawTitles (g, inputs.mode);
    drawChoiceLabels (g, strips);
    drawMeterPanel (g);

    // Recorded once the drawing is done; from here get returns this picture for equal inputs.
    made = inputs;
    valid = true;
    ++renderCount;
}

void StaticPanel::drawFaceplate (juce::Graphics& g, const Inputs& inputs)
{
    // Rescaled only when the pixel size changes. A failed load leaves a null image of width 0,
    // which matches no positive size, so the next render tries again.
    if (faceplate.getWidth() != inputs.pixelWidth || faceplate.getHeight() != inputs.pixelHeight)
    {
        const auto art = juce::ImageCache::getFromMemory (KorvelResources::panel_bg_png, KorvelResources::panel_bg_pngSize);
        faceplate = art.isValid() ? scaledOntoBlack (art, juce::jmax (1, inputs.pixelWidth), juce::jmax (1, inputs.pixelHeight))
                                  : juce::Image();
    }
    if (faceplate.isValid())
        g.drawImageAt (faceplate, 0, 0);

    if (! logo.isValid())
        logo = juce::ImageCache::getFromMemory (KorvelResources::brellow_logo_png, KorvelResources::brellow_logo_pngSize);
    if (logo.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The logo is kept at its own size and resampled in each render. The placement keeps its
        // proportions and centres it in the box.
        g.drawImage (logo, DesignSpace (inputs.pixelWidth, inputs.pixelHeight).toPixels (layout::logoBox),
                     juce::RectanglePlacement::centred);
    }
}

// Drawn in pixels, so the plot's edges, rounded corners and grid lines land on whole pixels.
void StaticPanel::drawPlot (juce::Graphics& g, float k, double dbRange)
{
    const auto px = plotshape::pixelBounds (k);
    const float corner = std::round (7.0f * k);

    g.setColour (palette::plot);
    // The two fills form a cross that covers everything but the corner squares. Their edges lie on
    // whole pixels and stay sharp, which leaves antialiasing to the corners alone.
    g.fillRect (px.reduced (corner, 0.0f));
    g.fillRect (px.reduced (0.0f, corner));
    for (auto square : { px.withSize (corner, corner), px.withLeft (px.getRight() - corner).withHeight (corner),
                         px.withTop (px.getBottom() - corner).withWidth (corner),
                         px.withLeft (px.getRight() - corner).withTop (px.getBottom() - corner) })
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Each corner paints the whole rounded rectangle, clipped to its own square, so the four
        // curves belong to one outline and the clip ends with the saved state.
        g.reduceClipRegion (square.toNearestInt());
        g.fillRoundedRectangle (px, layout::plotCornerRadius * k);
    }

    // Lines are a whole number of pixels and at least one: scale 1.5 gives 2, scale 0.6 gives 1.
    const float line = juce::jmax (1.0f, std::round (k));
    g.setColour (palette::grid);
    // Positions are rounded to a whole design unit and then to a pixel: 100.4 at scale 1.5 becomes
    // 100, then pixel 150.
    for (double f : curve::gridFrequencies)
        g.fillRect (std::round ((float) juce::roundToInt (curve::xForFrequency (f)) * k), px.getY(), line, px.getHeight());
    for (double v : curve::gridLevels (dbRange))
    {
        // The tolerance lets a level that arithmetic leaves a hair off zero still get the zero
        // line's colour.
        g.setColour (std::abs (v) < 1.0e-9 ? palette::zeroDbLine : palette::grid);
        g.fillRect (px.getX(), std::round ((float) juce::roundToInt (curve::yForDb (v, dbRange)) * k), px.getWidth(), line);
    }
}

void StaticPanel::drawTitles (juce::Graphics& g, RoutingMode mode)
{
    const auto titles = stripTitles (mode);
    const auto colours = stripTitleColours (mode);
    for (size_t t = 0; t < 2; ++t)
    {
        g.setFont (panelfonts::font (16.0f, true));
        g.setColour (colours[t]);
        g.drawText (titles[t], layout::stripTitleBoxes[t].toRect(), juce::Justification::centredLeft, false);

        g.setFont (panelfonts::font (11.5f, true));
        g.setColour (palette::paleText);
        g.drawText ("CUTS", layout::cutsTitleBoxes[t].toRect(), juce::Justification::centredRight, false);

        g.setFont (panelfonts::font (15.0f, true));
        g.setColour (palette::labelText);
        const std::array<const char*, 3> names { "LOW", "MID", "HIGH" };
        for (size_t s = 0; s < 3; ++s)
        {
            const auto& span = layout::sections[t][s];
            g.drawText (names[s], juce::Rectangle<int> (span.x0, layout::sectionTitleY, span.w, layout::sectionTitleHeight),
                        juce::Justification::centred, false);
        }

        // No font is set here, so the FET title uses the bold 15 unit font of the section names
        // above.
        g.setColour (palette::darkText);
        g.drawText (fetTitle (mode, (int) t), layout::fetTitleBoxes[t].toRect(), juce::Justification::centred, false);
    }
}

void StaticPanel::drawChoiceLabels (juce::Graphics& g, std::array<ChannelStrip, 2>& strips)
{
    for (auto& strip : strips)
        for (auto& knob : strip.knobs)
        {
            // paramIndex has to be a position in the spec table, since the knob's kind and choices
            // are looked up with it.
            const auto& definition = channelParamSpecs[(size_t) knob.paramIndex];
            // Hidden knobs, continuous parameters and empty choice lists get no labels.
            if (! knob.slider.isVisible() || definition.kind != ParamKind::choice || definition.choices.count < 1)
                continue;
            juce::StringArray choices;
            for (int i = 0; i < definition.choices.count; ++i)
                choices.add (definition.choices.items[i]);
            choicelabels::draw (g, knob.slider, choices);
        }
}

void StaticPanel::drawMeterPanel (juce::Graphics& g)
{
    g.setColour (palette::meterTrack);
    for (float x : meters::trackX)
        g.fillRect (x, meters::trackTop, meters::trackWidth, meters::trackHeight);

    g.setFont (panelfonts::font (10.5f, false));
    g.setColour (palette::greyText);
    const auto label = [&g] (int n, const layout::ScaleColumn& column, float y, juce::Justification justification) {
        g.drawText (juce::String (n), juce::Rectangle<float> (column.x, y, column.w, layout::scaleLabelHeight), justification, false);
    };
    // Ten labels from 0 to 54, written without a sign: the 6 stands at level -6. Input and output
    // share each height, with the numbers aligned towards opposite sides.
    for (int n = 0; n <= 54; n += 6)
    {
        const float y = meters::levelY ((float) -n) - 6.0f;
        label (n, layout::inputScaleColumn, y, juce::Justification::centredRight);
        label (n, layout::outputScaleColumn, y, juce::Justification::centredLeft);
    }
    // Positive numbers lie above the centre and 18 is the full span: 6 sits a third of the span
    // up, -18 a whole span down. The final 6 units lift the text box so that it starts above its
    // mark.
    for (int n : { 18, 12, 6, 3, 0, -3, -6, -12, -18 })
    {
        const float y = meters::gainReductionCentre
            - meters::gainReductionSpan * juce::jlimit (-1.0f, 1.0f, (float) n / 18.0f) - 6.0f;
        label (n, layout::gainReductionScaleColumn, y, juce::Justification::centred);
    }

    // The gain reduction meters' zero, a one-unit line across each track.
    g.setColour (palette::meterCentreMark);
    // Starting half a unit higher centres the one-unit line on the zero position.
    for (size_t track : meters::gainReductionTracks)
        g.fillRect (meters::trackX[track], meters::gainReductionCentre - 0.5f, meters::trackWidth, 1.0f);

    g.setFont (panelfonts::font (11.0f, true));
    g.setColour (palette::greyText);
    const std::array<const char*, 3> captions { "IN", "GR", "OUT" };
    for (size_t i = 0; i < captions.size(); ++i)
        g.drawText (captions[i], layout::meterCaptionBoxes[i].toRect(), juce::Justification::centred, false);
}

} // namespace korvel
