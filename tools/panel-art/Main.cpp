// Draws the editor's panel art and writes it as PNG files:
//   korvel-panel-art RESOURCES_DIR
// reads RESOURCES_DIR/fonts/*.ttf and writes panel_bg.png, knob_big.png, knob_small.png,
// knob_shadow.png and brellow_logo.png into RESOURCES_DIR. The faceplate is laid out in the
// editor's design units (1880 x 1044) so its windows and section plates sit under the controls.

#include "editor/frame/DesignLayout.h"
#include "editor/look/Palette.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdio>

namespace
{
using juce::Colour;
using juce::Point;
using juce::Rectangle;

constexpr float pi = juce::MathConstants<float>::pi;

struct Fonts
{
    juce::Typeface::Ptr regular, bold;

    juce::Font font (float height, bool isBold) const
    {
        return juce::Font (isBold ? bold : regular).withHeight (height);
    }
};

Fonts loadFonts (const juce::File& folder)
{
    auto load = [&folder] (const char* name) {
        juce::MemoryBlock data;
        folder.getChildFile (name).loadFileAsData (data);
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    };
    return { load ("Roboto-Regular.ttf"), load ("Roboto-Bold.ttf") };
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream opened on an existing file starts at its end, so without this the new PNG
    // would be added after the old one's bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::printf ("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8(), image.getWidth(),
                 image.getHeight());
    return ok;
}

// Deterministic noise so the art is the same on every run.
struct Noise
{
    // Must not be zero: shifts and exclusive-ors of zero give zero, and the noise would be stuck
    // there. Each addGrain call starts a new generator from this same value.
    juce::uint32 state = 0x2545f491;

    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits fit a float exactly, so the result runs from 0 to 1 with both ends
        // possible.
        return (float) (state & 0xffffff) / (float) 0xffffff;
    }
};

juce::uint8 clampByte (float v)
{
    // Rounds first and limits after, so 258.2 becomes 258 and then 255 rather than wrapping round
    // to 2 in the byte.
    return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v));
}

// Fine horizontal grain like brushed, painted aluminium: a per-row streak plus per-pixel noise.
void addGrain (juce::Image& image, float rowAmount, float pixelAmount)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    Noise noise;
    float streak = 0.0f;
    for (int y = 0; y < data.height; ++y)
    {
        // Four fifths of the last row's value stays, so neighbouring rows are alike. The noise
        // term lies in -0.5 to 0.5 and the weights add to 1, so streak keeps to that range: a
        // rowAmount of 7 moves a channel by at most 3.5 levels.
        streak = 0.8f * streak + 0.2f * (noise.next() - 0.5f);
        for (int x = 0; x < data.width; ++x)
        {
            // Noise is drawn even when pixelAmount is 0. A row uses one number for its streak and
            // one per pixel, so skipping the draw here would change the streaks of the rows below.
            const float d = streak * rowAmount + (noise.next() - 0.5f) * pixelAmount;
            auto c = data.getPixelColour (x, y);
            data.setPixelColour (x, y, Colour (clampByte (c.getRed() + d), clampByte (c.getGreen() + d), clampByte (c.getBlue() + d), c.getAlpha()));
        }
    }
}

// A plate raised from the panel: soft shadow, a lit top-left edge and a shaded bottom-right.
void drawRaisedPlate (juce::Graphics& g, Rectangle<float> r, float corner, Colour top, Colour bottom)
{
    juce::Path shape;
    shape.addRoundedRectangle (r, corner);
    juce::DropShadow (Colour (0x70000000), 10, { 2, 4 }).drawForPath (g, shape);

    g.setGradientFill (juce::ColourGradient (top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false));
    g.fillPath (shape);

    g.setColour (Colour (0x40ffffff));
    g.drawRoundedRectangle (r.reduced (0.75f), corner, 1.2f);
    juce::Path lower;
    lower.addRoundedRectangle (r.reduced (0.5f), corner);
    g.setColour (Colour (0x55000000));
    {
        // The clip keeps the dark stroke to the lower half, over the light outline: for a plate at
        // y 424 and 528 high it starts at 688. The saved state restores the old clip at the end of
        // this block, so later drawing is not cut.
        juce::Graphics::ScopedSaveState s (g);
        g.reduceClipRegion (r.withTrimmedTop (r.getHeight() * 0.5f).toNearestInt());
        g.strokePath (lower, juce::PathStrokeType (1.4f));
    }
}

// A window sunk into the panel: dark bezel, inner shadow along the top.
void drawSunkenWindow (juce::Graphics& g, Rectangle<float> outer, Rectangle<float> inner, float corner)
{
    juce::Path bezel;
    bezel.addRoundedRectangle (outer, corner + 4.0f);
    juce::DropShadow (Colour (0x60000000), 8, { 0, 3 }).drawForPath (g, bezel);
    g.setGradientFill (juce::ColourGradient (Colour (0xff3b4347), outer.getX(), outer.getY(), Colour (0xff15191b),
                                             outer.getX(), outer.getBottom(), false));
    g.fillPath (bezel);
    g.setColour (Colour (0x50ffffff));
    g.drawRoundedRectangle (outer.reduced (0.6f), corner + 4.0f, 1.0f);

    g.setColour (Colour (0xff081216));
    g.fillRoundedRectangle (inner, corner);
    // The shade is clear 14 units below the top edge and stays clear from there, so the whole
    // opening can be filled with it without darkening the rest.
    juce::ColourGradient shade (Colour (0xb0000000), inner.getX(), inner.getY(), Colour (0x00000000), inner.getX(),
                                inner.getY() + 14.0f, false);
    g.setGradientFill (shade);
    g.fillRoundedRectangle (inner, corner);
    g.setColour (Colour (0xff000000));
    g.drawRoundedRectangle (inner, corner, 1.2f);
}

void drawScrew (juce::Graphics& g, Point<float> c, float r, float slotAngle)
{
    g.setColour (Colour (0x60000000));
    g.fillEllipse (Rectangle<float> (2.0f * r + 3.0f, 2.0f * r + 3.0f).withCentre (c + Point<float> (0.8f, 1.5f)));
    g.setGradientFill (juce::ColourGradient (Colour (0xffe6e8e6), c.x - r, c.y - r, Colour (0xff6d7270), c.x + r, c.y + r, false));
    g.fillEllipse (Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c));
    g.setColour (Colour (0xff3a3e3d));
    g.drawEllipse (Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c), 0.8f);

    const Point<float> d { std::cos (slotAngle) * r * 0.78f, std::sin (slotAngle) * r * 0.78f };
    // The first arm turned by a quarter, so the loop draws two crossing slots with the same code.
    const Point<float> n { -d.y, d.x };
    for (auto dir : { d, n })
    {
        g.setColour (Colour (0xff2a2d2c));
        g.drawLine ({ c - dir, c + dir }, r * 0.28f);
        g.setColour (Colour (0x50ffffff));
        g.drawLine ({ c - dir + Point<float> (0.4f, 0.6f), c + dir + Point<float> (0.4f, 0.6f) }, r * 0.08f);
    }
}

// Centres text on a point, in the colour already set on g. One pass adds up each character's left
// offset, a second places them one by one, so pair kerning is not applied. Empty text draws
// nothing.
void drawSpacedText (juce::Graphics& g, const juce::String& text, const juce::Font& font, float tracking,
                     Point<float> centre)
{
    juce::GlyphArrangement glyphs;
    float x = 0.0f;
    juce::Array<float> xs;
    for (int i = 0; i < text.length(); ++i)
    {
        xs.add (x);
        x += font.getStringWidthFloat (text.substring (i, i + 1)) + tracking;
    }
    // The space after the last character does not count. Three characters 10 wide with a tracking
    // of 4 get offsets 0, 14 and 28; x ends at 42, the width is 38 and the text starts 19 left of
    // the centre.
    const float width = x - tracking;
    // The y given to addLineOfText is the baseline, so it is put below the centre: an ascent of 40
    // and a descent of 10 place it 16.5 lower.
    for (int i = 0; i < text.length(); ++i)
        glyphs.addLineOfText (font, text.substring (i, i + 1), centre.x - width * 0.5f + xs[i],
                              centre.y + font.getAscent() * 0.5f - font.getDescent() * 0.35f);
    glyphs.draw (g);
}

// ---------------------------------------------------------------------------------------------
// The faceplate, 3298 x 1831 pixels for 1880 x 1044 design units.

juce::Image drawPanel (const Fonts& fonts)
{
    namespace layout = korvel::layout;
    namespace palette = korvel::palette;
    constexpr int width = 3298, height = 1831;
    // Pixels per design unit, from the width alone: 3298 / 1880 is about 1.754. The 1044 units of
    // height then come to about 1831.4 pixels, so width and height must be changed together.
    const float k = (float) width / (float) layout::designWidth;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    // From here on drawing through g is in design units; addGrain at the end works on the pixels
    // themselves.
    g.addTransform (juce::AffineTransform::scale (k));

    const Rectangle<float> panel { 0.0f, 0.0f, (float) layout::designWidth, (float) layout::designHeight };
    g.setGradientFill (juce::ColourGradient (Colour (0xff34686e), 0.0f, 0.0f, Colour (0xff244e54), 0.0f, panel.getBottom(), false));
    g.fillRect (panel);
    // Edge bevel of the faceplate.
    g.setColour (Colour (0x35ffffff));
    g.drawRect (panel.reduced (1.0f), 1.5f);
    g.setColour (Colour (0x60000000));
    g.drawRect (panel, 1.2f);
    g.fillRect (0.0f, panel.getBottom() - 3.0f, panel.getWidth(), 3.0f);

    // Display windows: curves and meters.
    drawSunkenWindow (g, { 262.0f, 8.0f, 1325.0f, 361.0f }, layout::curveArea.toFloat(), 8.0f);
    // The curve window takes its opening from the layout, but its bezel and both rectangles here
    // are fixed numbers, so a layout change has to be carried over to them by hand.
    drawSunkenWindow (g, { 1594.0f, 8.0f, 275.0f, 361.0f }, { 1601.0f, 15.0f, 261.0f, 346.0f }, 8.0f);

    // Product badge: black enamel in a bright bezel.
    {
        const Rectangle<float> bezel { 30.0f, 22.0f, 218.0f, 236.0f };
        juce::Path outer;
        outer.addRoundedRectangle (bezel, 12.0f);
        juce::DropShadow (Colour (0x80000000), 12, { 2, 5 }).drawForPath (g, outer);
        g.setGradientFill (juce::ColourGradient (Colour (0xffdfe3e2), bezel.getX(), bezel.getY(), Colour (0xff7c8483),
                                                 bezel.getRight(), bezel.getBottom(), false));
        g.fillPath (outer);
        const auto enamel = bezel.reduced (6.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff1d2326), enamel.getX(), enamel.getY(), Colour (0xff0c0f11),
                                                 enamel.getX(), enamel.getBottom(), false));
        g.fillRoundedRectangle (enamel, 8.0f);

        g.setColour (palette::labelText);
        drawSpacedText (g, "KORVEL", fonts.font (48.0f, true), 4.0f, { bezel.getCentreX(), 82.0f });
        g.setColour (palette::amber);
        g.fillRect (Rectangle<float> (150.0f, 2.0f).withCentre ({ bezel.getCentreX(), 117.0f }));
        g.setColour (palette::paleText);
        drawSpacedText (g, "PASSIVE CHANNEL EQ", fonts.font (13.0f, true), 1.6f, { bezel.getCentreX(), 140.0f });
        drawSpacedText (g, "FET COMPRESSOR", fonts.font (13.0f, true), 1.6f, { bezel.getCentreX(), 160.0f });

        // A jewel lamp.
        const Point<float> lamp { bezel.getCentreX(), 210.0f };
        // The glow fades to clear amber at 24 units, the radius of the ellipse it fills, so it
        // ends without a visible edge.
        g.setGradientFill (juce::ColourGradient (palette::amber.withAlpha ((juce::uint8) 0x90), lamp.x, lamp.y, palette::amber.withAlpha ((juce::uint8) 0), lamp.x + 24.0f,
                                                 lamp.y, true));
        g.fillEllipse (Rectangle<float> (48.0f, 48.0f).withCentre (lamp));
        g.setColour (Colour (0xff8a8f8e));
        g.fillEllipse (Rectangle<float> (22.0f, 22.0f).withCentre (lamp));
        g.setGradientFill (juce::ColourGradient (Colour (0xfffff2c4), lamp.x - 3.0f, lamp.y - 3.0f, Colour (0xffd88a1c),
                                                 lamp.x + 7.0f, lamp.y + 7.0f, true));
        g.fillEllipse (Rectangle<float> (16.0f, 16.0f).withCentre (lamp));
        g.setColour (Colour (0xb0ffffff));
        g.fillEllipse (Rectangle<float> (4.0f, 3.0f).withCentre (lamp + Point<float> (-3.0f, -3.5f)));
    }

    // Channel strips: a header plate and three section plates each.
    const Colour plateTop (0xff1f474e), plateBottom (0xff173a40);
    drawRaisedPlate (g, { 16.0f, 374.0f, 734.0f, 44.0f }, 8.0f, Colour (0xff1b3f45), Colour (0xff15353a));
    drawRaisedPlate (g, { 1132.0f, 374.0f, 733.0f, 44.0f }, 8.0f, Colour (0xff1b3f45), Colour (0xff15353a));
    // Plates follow the layout's sections across; their top and height are fixed. Each is inset by
    // 2 units per side, so sections that touch leave a gap of 4 between their plates.
    for (const auto& strip : layout::sections)
        for (const auto& s : strip)
            drawRaisedPlate (g, { (float) s.x0 + 2.0f, 424.0f, (float) s.w - 4.0f, 528.0f }, 10.0f, plateTop, plateBottom);

    // The tan FET column between the strips, with an engraved rule between its two halves.
    drawRaisedPlate (g, { 758.0f, 374.0f, 366.0f, 578.0f }, 10.0f, Colour (0xffd2bf94), Colour (0xffbca77a));
    // A dark line with a light one directly to its right reads as a groove. The dark one runs from
    // 940.5 to 941.7, around the column's middle at 758 + 183 = 941.
    g.setColour (Colour (0x50000000));
    g.fillRect (940.5f, 412.0f, 1.2f, 528.0f);
    g.setColour (Colour (0x45ffffff));
    g.fillRect (941.7f, 412.0f, 1.0f, 528.0f);

    // Bottom bar.
    drawRaisedPlate (g, { 16.0f, 960.0f, 1849.0f, 76.0f }, 8.0f, Colour (0xff17353b), Colour (0xff112a2f));

    // Screws at the four corners.
    drawScrew (g, { 14.0f, 14.0f }, 8.0f, 0.6f);
    drawScrew (g, { panel.getRight() - 14.0f, 14.0f }, 8.0f, 1.9f);
    drawScrew (g, { 14.0f, panel.getBottom() - 14.0f }, 8.0f, 2.6f);
    drawScrew (g, { panel.getRight() - 14.0f, panel.getBottom() - 14.0f }, 8.0f, 0.2f);

    // Has to come last: grain goes over whatever is in the image by then. With a pixelAmount of 0
    // only the row streaks remain.
    addGrain (image, 7.0f, 0.0f);
    return image;
}

// ---------------------------------------------------------------------------------------------
// Knobs, seen from above, pointer at 12 o'clock.

void drawPointer (juce::Graphics& g, Point<float> c, float from, float to, float thickness)
{
    juce::Path line;
    line.startNewSubPath (c.x, c.y - from);
    line.lineTo (c.x, c.y - to);
    g.setColour (Colour (0x90000000));
    // The dark stroke is 2.5 wider and drawn first, which leaves an outline of 1.25 on each side
    // of the light one.
    g.strokePath (line, juce::PathStrokeType (thickness + 2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (Colour (0xfff4f4f0));
    g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Shade of a surface facing angle a (0 = up), lit from the top left.
float facetLight (float a)
{
    // Brightest, 1, at -0.75 radians, about 43 degrees left of straight up, and darkest, 0, on the
    // opposite side. Straight up gives 0.5 + 0.5 * cos (0.75), about 0.87.
    return 0.5f + 0.5f * std::cos (a - (-0.75f));
}

// Paints from the bottom up: skirt, crown, cap, pointer. Each layer covers part of those before
// it, so the order matters.
juce::Image drawBigKnob()
{
    juce::Image image (juce::Image::ARGB, 608, 608, true);
    juce::Graphics g (image);
    // Not the middle of the image, which is 304, 304: the knob sits 6.5 pixels lower. Turning the
    // picture about any other point than this makes the knob wobble.
    const Point<float> c { 303.9f, 310.5f };
    const float body = 268.5f;

    // Knurled skirt.
    g.setColour (Colour (0xff0c0c0d));
    g.fillEllipse (Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c));
    constexpr int teeth = 72;
    for (int i = 0; i < teeth; ++i)
    {
        // Teeth are 5 degrees apart and each fills the first half of its step, so 2.5 degrees of
        // dark skirt show between them.
        const float a0 = 2.0f * pi * (float) i / teeth, a1 = 2.0f * pi * ((float) i + 0.5f) / teeth;
        juce::Path tooth;
        // The 0.88 is the inner radius as a share of the outer, so a tooth covers just the rim,
        // from about 236 to 268.5.
        tooth.addPieSegment (Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c), a0, a1, 0.88f);
        const float l = facetLight (a0);
        g.setColour (Colour::fromFloatRGBA (0.10f + 0.16f * l, 0.10f + 0.16f * l, 0.11f + 0.16f * l, 1.0f));
        g.fillPath (tooth);
    }
    g.setColour (Colour (0xff050505));
    g.drawEllipse (Rectangle<float> (2.0f * body - 2.0f, 2.0f * body - 2.0f).withCentre (c), 2.0f);

    // Faceted crown: twelve flats rising to the cap.
    const float crown = 232.0f;
    constexpr int facets = 12;
    for (int i = 0; i < facets; ++i)
    {
        // Taking half a step off centres flat 0 on the pointer: it spans -15 to 15 degrees, and
        // flat 1 spans 15 to 45.
        const float a0 = 2.0f * pi * ((float) i - 0.5f) / facets, a1 = 2.0f * pi * ((float) i + 0.5f) / facets;
        juce::Path flat;
        flat.startNewSubPath (c);
        // Turns a clockwise angle from the top into a screen direction, where y grows downwards: 0
        // gives (0, -1), a quarter turn gives (1, 0).
        flat.lineTo (c + Point<float> (std::sin (a0), -std::cos (a0)) * crown);
        flat.lineTo (c + Point<float> (std::sin (a1), -std::cos (a1)) * crown);
        flat.closeSubPath();
        const float l = facetLight (2.0f * pi * (float) i / facets);
        g.setColour (Colour::fromFloatRGBA (0.07f + 0.17f * l, 0.07f + 0.17f * l, 0.08f + 0.17f * l, 1.0f));
        g.fillPath (flat);
        g.setColour (Colour (0x30ffffff));
        // The ridge starts at 150, just under the cap's radius of 152, so no gap shows between
        // them.
        g.drawLine ({ c + Point<float> (std::sin (a0), -std::cos (a0)) * 150.0f,
                      c + Point<float> (std::sin (a0), -std::cos (a0)) * crown },
                    1.6f);
    }

    // Cap: satin black dish.
    const float cap = 152.0f;
    g.setGradientFill (juce::ColourGradient (Colour (0xff34373a), c.x - 60.0f, c.y - 80.0f, Colour (0xff0b0c0d), c.x + 80.0f,
                                             c.y + 110.0f, false));
    g.fillEllipse (Rectangle<float> (2.0f * cap, 2.0f * cap).withCentre (c));
    g.setColour (Colour (0x40ffffff));
    g.drawEllipse (Rectangle<float> (2.0f * cap, 2.0f * cap).withCentre (c), 2.0f);
    g.setColour (Colour (0x80000000));
    g.drawEllipse (Rectangle<float> (2.0f * cap + 5.0f, 2.0f * cap + 5.0f).withCentre (c), 2.5f);

    // The pointer runs over cap and crown onto the skirt, which shows beyond 232, so it is drawn
    // after all three.
    drawPointer (g, c, 38.0f, 252.0f, 17.0f);
    return image;
}

juce::Image drawSmallKnob()
{
    juce::Image image (juce::Image::ARGB, 122, 122, true);
    juce::Graphics g (image);
    const Point<float> c { 61.0f, 61.0f };
    // Half a pixel less than the 61 from the centre to the image's edge, so the round edge is not
    // cut off.
    const float body = 60.5f;

    g.setGradientFill (juce::ColourGradient (Colour (0xff3a3c3f), c.x - 30.0f, c.y - 40.0f, Colour (0xff070707), c.x + 30.0f,
                                             c.y + 45.0f, false));
    g.fillEllipse (Rectangle<float> (2.0f * body, 2.0f * body).withCentre (c));
    constexpr int grooves = 36;
    for (int i = 0; i < grooves; ++i)
    {
        const float a = 2.0f * pi * (float) i / grooves;
        const Point<float> d { std::sin (a), -std::cos (a) };
        g.setColour (Colour (0x60000000));
        g.drawLine ({ c + d * 51.0f, c + d * 59.5f }, 1.4f);
    }
    const float cap = 46.0f;
    g.setGradientFill (juce::ColourGradient (Colour (0xff2f3134), c.x - 20.0f, c.y - 30.0f, Colour (0xff0d0e0f), c.x + 20.0f,
                                             c.y + 35.0f, false));
    g.fillEllipse (Rectangle<float> (2.0f * cap, 2.0f * cap).withCentre (c));
    g.setColour (Colour (0x38ffffff));
    g.drawEllipse (Rectangle<float> (2.0f * cap, 2.0f * cap).withCentre (c), 1.0f);
    g.setColour (Colour (0xff000000));
    // A 1-pixel line at radius 60 covers 59.5 to 60.5, the outermost ring of the body.
    g.drawEllipse (Rectangle<float> (2.0f * body - 1.0f, 2.0f * body - 1.0f).withCentre (c), 1.0f);

    drawPointer (g, c, 12.0f, 55.0f, 5.5f);
    return image;
}

juce::Image drawShadow()
{
    juce::Image image (juce::Image::ARGB, 1109, 1119, true);
    juce::Graphics g (image);
    const Point<float> centre { 497.3f + 40.0f, 489.3f + 58.0f };
    // Alpha drops slowly from 0xc0 at the centre to 0x9a at 72% of the radius, about 408 pixels,
    // then fast to 0x30 at 88%, about 498, and reaches zero at 566: a dark core with a soft rim.
    juce::ColourGradient soft (Colour (0xc0000000), centre.x, centre.y, Colour (0x00000000), centre.x + 566.0f, centre.y, true);
    soft.addColour (0.72, Colour (0x9a000000));
    soft.addColour (0.88, Colour (0x30000000));
    g.setGradientFill (soft);
    g.fillEllipse (Rectangle<float> (1132.0f, 1132.0f).withCentre (centre));
    return image;
}

// ---------------------------------------------------------------------------------------------
// The maker's logotype, cream on transparent.

juce::Image drawLogo (const Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, 760, 256, true);
    juce::Graphics g (image);
    const Colour cream (0xfff4efdd);

    g.setColour (cream);
    drawSpacedText (g, "BRELLOW", fonts.font (138.0f, true), 10.0f, { 380.0f, 92.0f });

    const auto small = fonts.font (52.0f, true);
    g.setColour (Colour (0xfff6bd48));
    drawSpacedText (g, "AUDIO", small, 22.0f, { 380.0f, 204.0f });
    // The rules cover x 60 to 200 and 560 to 700. The space for the word between them is fixed,
    // not measured, so a larger font or wider tracking needs new numbers here.
    const float half = 150.0f;
    g.fillRect (Rectangle<float> (140.0f, 5.0f).withCentre ({ 380.0f - half - 100.0f, 204.0f }));
    g.fillRect (Rectangle<float> (140.0f, 5.0f).withCentre ({ 380.0f + half + 100.0f, 204.0f }));
    return image;
}
} // namespace

// Returns 2 for a wrong argument count, 1 when a typeface is null or an image could not be
// written, and 0 when all five images are done.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: korvel-panel-art RESOURCES_DIR\n");
        return 2;
    }
    // juce::File wants a full path. getChildFile resolves a relative argument against the working
    // directory and takes an absolute one as it is.
    const juce::File resources (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const auto fonts = loadFonts (resources.getChildFile ("fonts"));
    // Checked before drawing, so a bad folder leaves the existing PNG files alone; writePng would
    // delete them first.
    if (fonts.regular == nullptr || fonts.bold == nullptr)
    {
        std::fprintf (stderr, "cannot read the fonts in %s\n", resources.getChildFile ("fonts").getFullPathName().toRawUTF8());
        return 1;
    }

    bool ok = writePng (drawPanel (fonts), resources.getChildFile ("panel_bg.png"));
    // writePng stands to the left of && ok, so the remaining images are still written after one
    // fails, and the failure is kept for the exit code.
    ok = writePng (drawBigKnob(), resources.getChildFile ("knob_big.png")) && ok;
    ok = writePng (drawSmallKnob(), resources.getChildFile ("knob_small.png")) && ok;
    ok = writePng (drawShadow(), resources.getChildFile ("knob_shadow.png")) && ok;
    ok = writePng (drawLogo (fonts), resources.getChildFile ("brellow_logo.png")) && ok;
    return ok ? 0 : 1;
}
