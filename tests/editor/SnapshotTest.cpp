#include "EditorFixture.h"

#include "editor/look/Palette.h"

#include <cmath>

// The editor rendered whole at 100 % and 50 %: colours and positions the panel fixes. Set
// KORVEL_EDITOR_SHOTS to a folder to also keep the renders as PNG files (keepShot).
namespace korvel::testing
{
namespace
{
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

float brightness (juce::Colour c)
{
    return (float) (c.getRed() + c.getGreen() + c.getBlue()) / 3.0f;
}

struct Snapshot : EditorFixture
{
    juce::Image shot;

    juce::Colour at (float x, float y) const
    {
        const float s = (float) shot.getWidth() / 1880.0f;
        return shot.getPixelAt ((int) std::floor (x * s), (int) std::floor (y * s));
    }

    // Pixels inside a design rectangle within a colour distance of the reference.
    int countNear (juce::Rectangle<float> box, juce::Colour reference, int tolerance) const
    {
        const float s = (float) shot.getWidth() / 1880.0f;
        const auto px = (box * s).getSmallestIntegerContainer().getIntersection (shot.getBounds());
        int n = 0;
        for (int y = px.getY(); y < px.getBottom(); ++y)
            for (int x = px.getX(); x < px.getRight(); ++x)
                n += distance (shot.getPixelAt (x, y), reference) <= tolerance ? 1 : 0;
        return n;
    }

    void open (double scale)
    {
        uisettings::write (*processor, uisettings::uiScale, scale);
        openEditor();
        access().frameUpdate (0.016);
        shot = render();
    }
};

struct ScaleCase
{
    double scale;
    int width, height;
    const char* name;
};
} // namespace

TEST_F (Snapshot, PanelAtFullAndHalfScale)
{
    for (auto c : { ScaleCase { 0.7, 1316, 731, "editor-100" }, ScaleCase { 0.35, 658, 365, "editor-50" } })
    {
        SCOPED_TRACE (c.name);
        open (c.scale);
        keepShot (shot, c.name);
        ASSERT_EQ (shot.getWidth(), c.width);
        ASSERT_EQ (shot.getHeight(), c.height);

        // The plot's background between grid lines, and its grid at 1 kHz.
        EXPECT_LE (distance (at (330.0f, 60.0f), palette::plot), 12) << at (330.0f, 60.0f).toString();
        EXPECT_LE (distance (at (1500.0f, 300.0f), palette::plot), 12);
        EXPECT_GT (countNear ({ 924.0f, 100.0f, 3.0f, 200.0f }, palette::grid, 16), 0);
        // Outside the plot, inside the display window: not the plot colour.
        EXPECT_GT (distance (at (282.0f, 200.0f), palette::plot), 6);

        // The Stereo strip titles: amber "STEREO" left, pale "LINKED" right (fewer whole pixels
        // of text colour at the smaller scale).
        const int textPixels = c.scale > 0.5 ? 20 : 3;
        EXPECT_GT (countNear ({ 65.0f, 387.0f, 160.0f, 24.0f }, palette::amber, 60), textPixels);
        EXPECT_EQ (countNear ({ 1148.0f, 387.0f, 160.0f, 24.0f }, palette::amber, 40), 0);
        EXPECT_GT (countNear ({ 1148.0f, 387.0f, 160.0f, 24.0f }, palette::paleText, 60), textPixels);

        // Strip 0's LOW BOOST knob sits at (82.58, 592): a dark cap on the lighter section plate.
        EXPECT_LT (brightness (at (82.58f, 592.0f)), 70.0f);
        EXPECT_GT (brightness (at (82.58f - 62.0f, 540.0f)), brightness (at (82.58f, 592.0f)) + 10.0f);

        // The STEREO mode button is on (amber) in Stereo, DUAL is off.
        EXPECT_LE (distance (at (700.0f, 975.0f), palette::amber), 40);
        EXPECT_LE (distance (at (775.0f, 975.0f), palette::button), 40);
    }
}

TEST_F (Snapshot, KnobPointerFollowsTheValue)
{
    // At 0 the pointer of a 270 degree sweep points down-left, at 10 down-right.
    const juce::Point<float> centre { 82.58f, 592.0f };
    const float reach = 26.0f;
    const juce::Point<float> downLeft = centre + juce::Point<float> (-0.7071f, 0.7071f) * reach;
    const juce::Point<float> downRight = centre + juce::Point<float> (0.7071f, 0.7071f) * reach;

    open (1.0);
    EXPECT_GT (brightness (at (downLeft.x, downLeft.y)), 140.0f);
    EXPECT_LT (brightness (at (downRight.x, downRight.y)), 90.0f);

    setPlain ("l_lf_boost", 10.0f);
    pump();
    shot = render();
    EXPECT_LT (brightness (at (downLeft.x, downLeft.y)), 90.0f);
    EXPECT_GT (brightness (at (downRight.x, downRight.y)), 140.0f);
}

TEST_F (Snapshot, TitlesFollowTheMode)
{
    struct ModeCase
    {
        float mode;
        const char* name;
    };
    for (auto c : { ModeCase { 1.0f, "editor-dual" }, ModeCase { 2.0f, "editor-midside" } })
    {
        SCOPED_TRACE (c.name);
        setPlain ("mode", c.mode);
        open (0.7);
        keepShot (shot, c.name);
        // Second strip's title now in cyan, and its COPY TO button shows.
        EXPECT_GT (countNear ({ 1148.0f, 387.0f, 160.0f, 24.0f }, palette::cyan, 40), 20);
        EXPECT_TRUE (access().getStrip (0).copyTo.isVisible());
    }
}

} // namespace korvel::testing
