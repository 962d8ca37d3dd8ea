/*
 * Draws rotary sliders from images and answers the framework's font requests with the embedded
 * typefaces. For a slider, the body radius is worked out first, then shadow, tick marks and the
 * turned knob are layered in that order. Image layers go through drawKnobImage, which takes art
 * from the cache already sized for the screen.
 */
#include "editor/look/PanelLaf.h"

#include "editor/look/Palette.h"
#include "editor/look/PanelFonts.h"

#include <cmath>

namespace korvel
{

const juce::Identifier PanelLaf::ticksProperty { "ticks" };
const juce::Identifier PanelLaf::bigProperty { "big" };

PanelLaf::PanelLaf()
    : juce::LookAndFeel_V4 (juce::LookAndFeel_V4::getLightColourScheme())
{
    setColour (juce::ComboBox::outlineColourId, palette::lafComboOutline);
    setDefaultSansSerifTypeface (panelfonts::regular());
}

void PanelLaf::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                 float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const juce::Point<float> centre { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    // The 9 units around the body leave room for the ticks, which end 7 units outside it. A 60 by
    // 60 slider gives r = 21. At 22 units or less r is at most 2 and nothing is drawn.
    const float r = (float) juce::jmin (width, height) * 0.5f - 9.0f;
    if (r <= 2.0f)
        return;

    const auto& properties = slider.getProperties();
    const bool big = (bool) properties.getWithDefault (bigProperty, false);
    const int ticks = (int) properties.getWithDefault (ticksProperty, 11);

    if (big)
    {
        // The shadow stays at angle 0 while the knob above it turns, so it keeps falling the same
        // way.
        drawKnobImage (g, { KnobImageCache::shadow, 1109.0f, 1123.3f, { 497.3f, 489.3f } }, r, centre, 0.0f);
    }
    else
    {
        juce::Path disc;
        // The disc is one unit smaller in radius than the body, so the knob covers it and only the
        // blur shows. With r = 21 the blur is 7 units and the shadow drops by 3.
        disc.addEllipse (juce::Rectangle<float> (2.0f * r - 2.0f, 2.0f * r - 2.0f).withCentre (centre));
        // clang-format off
        const juce::DropShadow shadow { palette::knobShadow, juce::roundToInt (juce::jmax (0.35f * r, 4.0f)),
                                        { 0, juce::roundToInt (juce::jmax (0.14f * r, 2.0f)) } };
        // clang-format on
        shadow.drawForPath (g, disc);
    }

    // At least two ticks, because the spacing divides by n - 1.
    const int n = juce::jmax (ticks, 2);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    for (int i = 0; i < n; ++i)
    {
        // Both ends of the travel get a tick, so 11 ticks stand at every tenth of it.
        const float a = rotaryStartAngle + (float) i * (rotaryEndAngle - rotaryStartAngle) / (float) (n - 1);
        // Slider angles run clockwise from the top and y grows downwards, hence sine for x and
        // negated cosine for y.
        const juce::Point<float> direction { std::sin (a), -std::cos (a) };
        g.drawLine ({ centre + direction * (r + 3.0f), centre + direction * (r + 7.0f) }, 1.5f);
    }

    // The same mapping as the ticks: position 0.5 of 11 ticks points at the sixth.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    if (big)
        drawKnobImage (g, { KnobImageCache::bigKnob, 608.0f, 537.0f, { 303.9f, 310.5f } }, r, centre, angle);
    else
        drawKnobImage (g, { KnobImageCache::smallKnob, 122.0f, 121.0f, { 61.0f, 61.0f } }, r, centre, angle);
}

void PanelLaf::drawKnobImage (juce::Graphics& g, const KnobArt& art, float radius, juce::Point<float> centre, float angle)
{
    // k is design units per art pixel. The small knob at r = 21 gives 42 / 122, so at two device
    // pixels per unit it asks the cache for an image 84 pixels wide.
    const float k = 2.0f * radius / art.bodyWidth;
    const float p = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int pixelWidth = juce::jmax (juce::roundToInt (art.imageWidth * k * p), 1);
    const auto& image = knobImages.get (art.kind, pixelWidth);
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The order matters. The scale undoes the rounding of pixelWidth, so the art keeps its exact
    // size; the pivot then moves to the origin, so the rotation turns the knob about it, and the
    // last step puts it on the centre.
    g.drawImageTransformed (image, juce::AffineTransform::scale (k * art.imageWidth / (float) pixelWidth).translated (-art.pivot.x * k, -art.pivot.y * k).rotated (angle).translated (centre));
}

juce::Font PanelLaf::getLabelFont (juce::Label& label)
{
    return panelfonts::embedded (label.getFont());
}

juce::Font PanelLaf::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The base class still chooses the height from the button; only the family is exchanged.
    return panelfonts::embedded (juce::LookAndFeel_V4::getTextButtonFont (button, buttonHeight));
}

juce::Font PanelLaf::getComboBoxFont (juce::ComboBox& box)
{
    return panelfonts::embedded (juce::LookAndFeel_V4::getComboBoxFont (box));
}

juce::Font PanelLaf::getPopupMenuFont()
{
    return panelfonts::embedded (juce::LookAndFeel_V4::getPopupMenuFont());
}

juce::Typeface::Ptr PanelLaf::getTypefaceForFont (const juce::Font& font)
{
    // The default set in the constructor is a single regular face, so bold text in the default
    // family has to be given its own here. Fonts that name another family go to the base class.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return font.isBold() ? panelfonts::bold() : panelfonts::regular();
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

} // namespace korvel
