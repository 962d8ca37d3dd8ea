/*
 * Checks the curve view's pictures and texts, and the key curve, without opening an editor. The
 * paint tests fill a frame and the curves it points to, render it to an image, and count pixels
 * near a palette colour inside a small rectangle. Those rectangles come from the curve geometry or
 * from fixed design coordinates, which match pixels because nothing is scaled. Several tests
 * render the same view twice with one frame field changed, so a count of zero is paired with a
 * render where the colour does appear.
 */
#include "editor/display/CurveView.h"
#include "core/engine/curve/ResponseCurve.h"
#include "editor/display/CurveGeometry.h"
#include "editor/display/KeyCurve.h"
#include "editor/look/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvel::testing
{
namespace
{
// The curve view painted alone at one pixel per design unit, on black.
struct CurveViewPaint
{
    // The frame holds the addresses of these two members, so a copied CurveViewPaint would still
    // paint the curves of the one it was copied from.
    std::array<std::vector<float>, 2> responses;
    std::vector<float> keyCurve;
    CurveViewFrame frame;

    CurveViewPaint()
    {
        frame.responses = &responses;
        frame.keyCurve = &keyCurve;
    }

    // Refills the vector in place, so the frame's pointer stays valid. A set that is never filled
    // stays empty, and the view is painted that way in the bypass test.
    void setFlat (int set, float db) { responses[(size_t) set].assign ((size_t) curvePointCount, db); }

    juce::Image render() const
    {
        juce::Image image (juce::Image::ARGB, 1880, 400, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        curveview::paint (g, frame);
        return image;
    }
};

// The tolerance is for the three channel differences added together, not for each: 15 off in red,
// green and blue gives 45 and fails. Alpha is ignored.
bool isNear (juce::Colour a, juce::Colour b, int tolerance = 40)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
        + std::abs (a.getBlue() - b.getBlue())
        <= tolerance;
}

// Pixels in a column range whose colour is near the given one.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += isNear (image.getPixelAt (x, y), colour) ? 1 : 0;
    return n;
}
} // namespace

TEST (CurveViewText, SoloBannerWordsAndFrequencies)
{
    struct Case
    {
        double lo, hi;
        const char* text;
    };
    // A limit of 0 means that side is open. The unit is chosen before rounding, so 999.6 reads
    // "1000 Hz" and not "1.0 kHz"; 8000 keeps a decimal, 12000 does not.
    const Case cases[] {
        { 0.0, 120.0, "S: LISTENING below 120 Hz" },
        { 8000.0, 0.0, "S: LISTENING above 8.0 kHz" },
        { 250.0, 2500.0, "S: LISTENING 250 Hz - 2.5 kHz" },
        { 999.6, 12000.0, "S: LISTENING 1000 Hz - 12 kHz" },
    };
    for (const auto& c : cases)
    {
        SoloBandRange band;
        band.ok = true;
        band.hpHz = c.lo;
        band.lpHz = c.hi;
        EXPECT_EQ (curveview::soloBannerText (band), juce::String (c.text));
    }
}

TEST (CurveViewText, LevelsAndKeyPill)
{
    EXPECT_EQ (curveview::levelText (14.23), "+14.2 dB");
    EXPECT_EQ (curveview::levelText (-13.0), "-13.0 dB");
    EXPECT_EQ (curveview::keyPillText (RoutingMode::stereo, 0), "KEY   FET STEREO   -   the EQ is locked (KEY again: back)");
    EXPECT_EQ (curveview::keyPillText (RoutingMode::dual, 1), "KEY   FET RIGHT   -   the EQ is locked (KEY again: back)");
    EXPECT_EQ (curveview::keyPillText (RoutingMode::midSide, 0), "KEY   FET MID   -   the EQ is locked (KEY again: back)");
}

TEST (CurveViewPaintTest, StereoDrawsOnlyTheSelectedSet)
{
    CurveViewPaint view;
    view.setFlat (0, 6.0f);
    view.setFlat (1, -6.0f);
    const int lowLine = juce::roundToInt (curve::yForDb (-6.0, 24.0));
    // Three rows around the -6 dB line, 1200 pixels in all. The dual render below proves the line
    // crosses them, which gives the zero in stereo its meaning.
    const juce::Rectangle<int> band (700, lowLine - 1, 400, 3);

    view.frame.mode = RoutingMode::stereo;
    EXPECT_EQ (countNear (view.render(), band, palette::cyan), 0);

    view.frame.mode = RoutingMode::dual;
    EXPECT_GT (countNear (view.render(), band, palette::cyan), 300);
}

TEST (CurveViewPaintTest, OffScaleMarkerShowsThePeak)
{
    CurveViewPaint view;
    view.setFlat (0, 0.0f);
    view.responses[0][160] = 20.0f;
    // Point 160 of the points numbered 0 to 321, the only one raised. Its 20 dB fits a 24 dB range
    // but exceeds 12 dB.
    const float xm = curve::plotLeft + curve::plotWidth * 160.0f / 321.0f;
    const juce::Rectangle<int> triangle (juce::roundToInt (xm) - 2, 46, 4, 4);

    view.frame.dbRange = 24.0;
    EXPECT_EQ (countNear (view.render(), triangle, palette::amber), 0);

    view.frame.dbRange = 12.0;
    const auto image = view.render();
    // 16 is the whole 4 x 4 square, so it must lie entirely within the marker.
    EXPECT_EQ (countNear (image, triangle, palette::amber), 16);
    // The "+20.0 dB" label sits to the right of the marker.
    EXPECT_GT (countNear (image, { juce::roundToInt (xm) + 9, 42, 60, 16 }, palette::amber), 20);
}

TEST (CurveViewPaintTest, BypassReplacesTheSoloBanner)
{
    CurveViewPaint view;
    view.frame.soloBand.ok = true;
    view.frame.soloBand.hpHz = 250.0;
    view.frame.soloBand.lpHz = 2500.0;
    const juce::Rectangle<int> banner (1100, 77, 445, 20);
    const int edgeX = juce::roundToInt (curve::xForFrequency (250.0));
    // Four columns by 40 rows around the 250 Hz edge, so a line one pixel wide is found on either
    // side of the rounded position.
    const juce::Rectangle<int> edge (edgeX - 2, 150, 4, 40);

    auto soloed = view.render();
    EXPECT_GT (countNear (soloed, banner, palette::cyan), 50);
    EXPECT_GE (countNear (soloed, edge, palette::cyan), 40); // a whole column at least

    view.frame.bypass = true;
    auto bypassed = view.render();
    EXPECT_EQ (countNear (bypassed, banner, palette::cyan), 0);
    EXPECT_EQ (countNear (bypassed, edge, palette::cyan), 0);
    EXPECT_GT (countNear (bypassed, banner, palette::lightText), 10);
}

TEST (KeyCurveTest, LowRatesAreDrawnAtEightKilohertz)
{
    // Both filter frequencies lie above half of 4 kHz but below half of 8 kHz, so the low rate
    // matters to them.
    FetKeySettings key;
    key.hsOn = true;
    key.hsHz = 3000.0;
    key.hsDb = 9.0;
    key.lpOn = true;
    key.lpHz = 3500.0;
    key.lpSlope = 24;
    const auto at4k = computeKeyCurve (key, 4000.0);
    const auto at8k = computeKeyCurve (key, 8000.0);
    ASSERT_EQ (at4k.size(), (size_t) curvePointCount);
    EXPECT_EQ (at4k, at8k);
    for (float v : at4k)
        EXPECT_TRUE (std::isfinite (v));
    // Shows that the rate does shape this curve, so the equality above is not trivial.
    EXPECT_NE (at8k, computeKeyCurve (key, 48000.0));
}

} // namespace korvel::testing
