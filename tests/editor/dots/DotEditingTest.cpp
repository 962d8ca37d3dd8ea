/*
 * Mouse input at design-unit positions is turned into parameter values, undo steps, gesture counts
 * and pixels, and these tests check the results. One fixture opens the real editor and sends it
 * JUCE mouse events, converting design units to window pixels on the way. A second fixture,
 * derived from it, calls a DotEditing built on the processor's state directly. Dot positions
 * follow the current parameters, so a test sets its values first, asks for the dot and then acts
 * on it. Both fixtures register the same listener, whose counts show whether begun gestures are
 * also ended.
 */
#include "EditorFixture.h"
#include "MouseHelpers.h"

#include "editor/display/CurveGeometry.h"
#include "editor/dots/DotEditing.h"
#include "editor/frame/DesignLayout.h"
#include "editor/look/Palette.h"

#include <cmath>

// Editing the bands by their dots: drags, wheel, double clicks, the logo link, hover and drawing.
namespace korvel::testing
{
namespace
{
// Counts the host gestures and changes of every parameter.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0, changes = 0;

    void parameterValueChanged (int, float) override { ++changes; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    // Tests call this between setting parameters and acting on a dot, so that changes made by the
    // setup are not counted.
    void reset() { begins = ends = changes = 0; }
};

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

// The editor in the dots view at its default scale (0.7), driven by mouse events at design-unit
// positions.
struct DotFixture : EditorFixture
{
    GestureCounter gestures;

    // The steps setting is written before the editor opens, so the editor starts with it, and the
    // null undo manager keeps it out of the undo history. Calling this twice in one test still
    // counts each change once, because JUCE ignores a listener that is already registered.
    KorvelEditor& openDots (bool steps = false)
    {
        state().setProperty (uisettings::steps, steps, nullptr);
        auto& e = openEditor();
        access().setDotsView (true);
        for (auto* p : processor->getParameters())
            p->addListener (&gestures);
        return e;
    }

    // The counter is a member of this fixture and is destroyed before the inherited processor, so
    // it has to be unregistered here, while the processor is still reachable, or the parameters
    // would keep a dangling pointer.
    void TearDown() override
    {
        for (auto* p : processor->getParameters())
            p->removeListener (&gestures);
        EditorFixture::TearDown();
    }

    juce::Point<float> pixels (juce::Point<float> design) const
    {
        return DesignSpace::of (*editor).toPixels (design);
    }

    // Computed afresh on each call. A dot moves when its parameters change, so keep the returned
    // point if a later step needs the place where a drag began.
    juce::Point<float> eqDot (int row) const { return access().getDots().eqPositions (access().dotView())[(size_t) row]; }

    // Position and press position are the same point, which makes this an event without movement.
    // Use it for presses, releases, hovers and wheel turns, not for drags.
    juce::MouseEvent at (juce::Point<float> design, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        return mouseEvent (*editor, pixels (design), pixels (design), mods, clicks, false);
    }

    // Press, move in ten steps, let go.
    void dragBy (juce::Point<float> from, juce::Point<float> by, juce::ModifierKeys mods = {})
    {
        auto& e = *editor;
        const auto start = pixels (from);
        const auto down = mods.withFlags (juce::ModifierKeys::leftButtonModifier);
        e.mouseDown (mouseEvent (e, start, start, down, 1, false));
        // Each step is measured from the starting point, not from the previous step, so rounding
        // does not add up and the tenth step lands exactly on the full distance.
        for (int i = 1; i <= 10; ++i)
            e.mouseDrag (mouseEvent (e, pixels (from + by * ((float) i / 10.0f)), start, down, 1, true));
        // The release carries the caller's modifiers without the left button, which is already up
        // at that moment.
        e.mouseUp (mouseEvent (e, pixels (from + by), start, mods, 1, true));
    }

    void wheel (juce::Point<float> design, float deltaY)
    {
        juce::MouseWheelDetails w {};
        w.deltaY = deltaY;
        editor->mouseWheelMove (at (design), w);
    }

    // The double click is delivered while the second press is still held, so the reset has to work
    // with a press open and survive the release that follows.
    void doubleClickAt (juce::Point<float> design)
    {
        auto& e = *editor;
        e.mouseDown (at (design, leftButton, 1));
        e.mouseUp (at (design, {}, 1));
        e.mouseDown (at (design, leftButton, 2));
        e.mouseDoubleClick (at (design, leftButton, 2));
        e.mouseUp (at (design, {}, 2));
    }

    // Gives the index of the choice as a float, not its frequency: 2 for "lf_freq" means 60 Hz.
    float choice (const char* base) { return plainValue (juce::String ("l_") + base); }
};

using DotDrag = DotFixture;
using DotWheel = DotFixture;
using DotClicks = DotFixture;

// The frequency of a design-unit x on the plot.
double hzAt (float x)
{
    // The inverse of the plot's log axis, three decades over 1261 units: x = 294 gives 20 Hz, x =
    // 1555 gives 20 kHz, and the middle, 924.5, gives about 632 Hz.
    return 20.0 * std::pow (1000.0, (x - 294.0) / 1261.0);
}
} // namespace

// One unit of boost or atten takes 22 design units of travel, so 110 is 5. With one side at zero,
// the two amounts act as a single height, boost minus atten, and crossing zero hands the rest to
// the other side. In the last case the height starts at -1, 66 units down take off 3, and -4 reads
// as atten 4.
TEST_F (DotDrag, LowShelfUpBoostsDownAttenuatesAltAttenuatesAlone)
{
    openDots();
    struct Case
    {
        juce::ModifierKeys mods;
        // A positive dy moves down the screen, which lowers the height.
        float boost, atten, dy;
        float boostAfter, attenAfter;
    };
    const juce::ModifierKeys alt { juce::ModifierKeys::altModifier }, shift { juce::ModifierKeys::shiftModifier };
    for (const auto& c : { Case { {}, 3.0f, 0.0f, 110.0f, 0.0f, 2.0f }, // h = 3 - 5
                           Case { alt, 3.0f, 0.0f, 110.0f, 3.0f, 5.0f },
                           Case { {}, 2.0f, 1.0f, -44.0f, 4.0f, 1.0f },    // both set: the boost alone moves
                           Case { shift, 0.0f, 0.0f, -88.0f, 1.0f, 0.0f }, // a quarter of 4
                           Case { {}, 9.0f, 0.0f, -110.0f, 10.0f, 0.0f },  // clamped at the top
                           Case { {}, 0.0f, 1.0f, 66.0f, 0.0f, 4.0f } })
    {
        setPlain ("l_lf_boost", c.boost);
        setPlain ("l_lf_atten", c.atten);
        gestures.reset();

        dragBy (eqDot (2), { 0.0f, c.dy }, c.mods);
        EXPECT_NEAR (plainValue ("l_lf_boost"), c.boostAfter, 1e-4f) << c.boost << " " << c.atten << " " << c.dy;
        EXPECT_NEAR (plainValue ("l_lf_atten"), c.attenAfter, 1e-4f) << c.boost << " " << c.atten << " " << c.dy;
        EXPECT_EQ (choice ("lf_freq"), 1.0f); // no sideways move, no frequency change
        // The frequency, boost and atten gestures, all closed.
        EXPECT_EQ (gestures.begins, 3);
        EXPECT_EQ (gestures.ends, 3);
        EXPECT_FALSE (access().getDots().getDragged().exists());
    }
}

// Here each dot drives one amount, again at 22 units per step of 1. Moving up 22 takes atten from
// 5 to 4 but lifts a peak from 0 to 1, and moving down 44 takes the dip from 1 to 3.
TEST_F (DotDrag, SingleAmountBandsAndCutFilters)
{
    openDots();
    // "HA" and "DP" attenuate upwards; "HP" boosts; the cut filters have no amount.
    setPlain ("l_hf_atten", 5.0f);
    dragBy (eqDot (4), { 0.0f, -22.0f });
    EXPECT_NEAR (plainValue ("l_hf_atten"), 4.0f, 1e-4f);

    dragBy (eqDot (7), { 0.0f, -22.0f });
    EXPECT_NEAR (plainValue ("l_hm_peak"), 1.0f, 1e-4f);

    setPlain ("l_dip", 1.0f);
    dragBy (eqDot (6), { 0.0f, 44.0f });
    EXPECT_NEAR (plainValue ("l_dip"), 3.0f, 1e-4f);

    // Sideways: the nearest choice on the log axis. "LC" from "Off" to just above 100 Hz.
    const auto lc = eqDot (0);
    // The upward 80 units are there to be ignored: a cut filter has no amount, and the low band's
    // boost, checked below, must not pick them up either.
    dragBy (lc, { curve::xForFrequency (105.0) - lc.x, -80.0f });
    EXPECT_EQ (choice ("low_cut"), 3.0f); // "100 Hz"
    EXPECT_EQ (plainValue ("l_lf_boost"), 0.0f);

    // "HC" pushed past its last step lands on "Off".
    setPlain ("l_high_cut", 0.0f);
    // Choice 0 is 1.5 kHz, near x = 1082, so 600 units more ends at about 1682, well beyond the
    // plot's right edge at 1555.
    dragBy (eqDot (1), { 600.0f, 0.0f });
    EXPECT_EQ (choice ("high_cut"), 10.0f);
}

TEST_F (DotDrag, StepsRoundTheAmountToHalves)
{
    struct Case
    {
        bool steps;
        float boost;
    };
    // 50 units are 50 / 22 = 2.27, which is nearer to 2.5 than to 2.0 once steps are on.
    for (const auto& c : { Case { false, 50.0f / 22.0f }, Case { true, 2.5f } })
    {
        openDots (c.steps);
        setPlain ("l_hf_boost", 0.0f);
        dragBy (eqDot (3), { 0.0f, -50.0f });
        EXPECT_NEAR (plainValue ("l_hf_boost"), c.boost, 1e-4f) << c.steps;
        // The next case writes a different steps setting, so it needs a newly opened editor.
        closeEditor();
    }
}

TEST_F (DotDrag, AWiggleBelowThreeUnitsChangesNothing)
{
    openDots();
    setPlain ("l_hf_boost", 4.0f);
    gestures.reset();

    auto& e = *editor;
    const auto dot = eqDot (3);
    const auto start = pixels (dot);
    e.mouseDown (mouseEvent (e, start, start, leftButton, 1, false));
    // The longest of these offsets is (-2, 2), about 2.83 units from the press. Distance counts
    // from the press, not along the path, so four small moves do not add up to a drag.
    for (const auto offset : { juce::Point<float> (2.0f, 0.0f), { 0.0f, -2.0f }, { 1.4f, 1.4f }, { -2.0f, 2.0f } })
        e.mouseDrag (mouseEvent (e, pixels (dot + offset), start, leftButton, 1, true));
    e.mouseUp (mouseEvent (e, pixels (dot), start, {}, 1, true));

    EXPECT_EQ (plainValue ("l_hf_boost"), 4.0f);
    EXPECT_EQ (gestures.begins, 0);
    EXPECT_EQ (gestures.changes, 0);
}

// The diagonal drag changes three parameters: the frequency choice, the boost that falls to 0 and
// the atten that rises to 2. A single undo must bring back all three, yet leave the boost of 3
// that was set before the drag.
TEST_F (DotDrag, ADragIsOneUndoStep)
{
    openDots();
    setPlain ("l_lf_boost", 3.0f);
    pump();
    const auto dot = eqDot (2);
    dragBy (dot, { curve::xForFrequency (60.0) - dot.x, 110.0f });
    ASSERT_EQ (choice ("lf_freq"), 2.0f);
    ASSERT_NEAR (plainValue ("l_lf_atten"), 2.0f, 1e-4f);
    pump();

    processor->undo();
    EXPECT_EQ (choice ("lf_freq"), 1.0f);
    EXPECT_EQ (plainValue ("l_lf_boost"), 3.0f);
    EXPECT_EQ (plainValue ("l_lf_atten"), 0.0f);
    processor->redo();
    EXPECT_EQ (choice ("lf_freq"), 2.0f);
    EXPECT_NEAR (plainValue ("l_lf_atten"), 2.0f, 1e-4f);
}

TEST_F (DotDrag, OverlappingDotsThroughTheEditor)
{
    openDots();
    // "LF" at 100 Hz on "LC" at 100 Hz: 30 units higher; "DP" at 200 Hz on "LP": 30 lower.
    setPlain ("l_low_cut", 3.0f);
    setPlain ("l_lf_freq", 3.0f);
    setPlain ("l_dip_freq", 0.0f);
    EXPECT_EQ (eqDot (0), juce::Point<float> (curve::xForFrequency (100.0), 188.0f));
    EXPECT_EQ (eqDot (2), juce::Point<float> (curve::xForFrequency (100.0), 158.0f));
    EXPECT_EQ (eqDot (5).y, 188.0f);
    EXPECT_EQ (eqDot (6), juce::Point<float> (eqDot (5).x, 218.0f));
}

// Only the direction of the wheel counts, not its size: a delta of 0.5 moves a cut filter a whole
// step, and -0.2 takes a full 0.5 off the boost. Results stop at the range's end, so 9.8 becomes
// 10.
TEST_F (DotWheel, EachBandItsAmount)
{
    openDots();
    struct Case
    {
        int row;
        const char* param;
        float before, deltaY, after;
    };
    for (const auto& c : { Case { 3, "l_hf_bw", 5.0f, 1.0f, 5.5f },      // "HB": the bandwidth
                           Case { 0, "l_low_cut", 2.0f, 0.5f, 3.0f },    // cut filters: one step
                           Case { 1, "l_high_cut", 10.0f, 1.0f, 10.0f }, // at the last step already
                           Case { 6, "l_dip", 2.0f, 1.0f, 1.5f },        // atten only: less
                           Case { 5, "l_lm_peak", 9.8f, 1.0f, 10.0f },
                           Case { 2, "l_lf_boost", 1.0f, -0.2f, 0.5f } })
    {
        setPlain (c.param, c.before);
        gestures.reset();
        wheel (eqDot (c.row), c.deltaY);
        EXPECT_NEAR (plainValue (c.param), c.after, 1e-4f) << c.param;
        // A turn that cannot change the value must not open a gesture at all, as with "HC" on its
        // last step.
        const int expectedGestures = c.before == c.after ? 0 : 1;
        EXPECT_EQ (gestures.begins, expectedGestures) << c.param;
        EXPECT_EQ (gestures.ends, expectedGestures) << c.param;
    }
}

// A wheel event the editor does not use has to travel on to its parent, so that a surrounding
// component can still react to it. The parent's count rises only for turns that no dot takes.
TEST_F (DotWheel, OverEmptySpaceGoesToTheParent)
{
    struct Catcher : juce::Component
    {
        int wheels = 0;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;

    openDots();
    parent.addAndMakeVisible (*editor);
    gestures.reset();
    wheel ({ 900.0f, 300.0f }, 1.0f);
    EXPECT_EQ (parent.wheels, 1);

    // Over a dot the dot takes it.
    wheel (eqDot (2), 1.0f);
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_EQ (gestures.begins, 1);

    // With the dots view off the same place is empty.
    access().setDotsView (false);
    wheel (eqDot (2), 1.0f);
    EXPECT_EQ (parent.wheels, 2);
    EXPECT_EQ (gestures.begins, 1);
    // The parent lives on this test's stack while the fixture owns the editor, so the two are
    // separated before the parent goes away.
    parent.removeChildComponent (editor.get());
}

TEST_F (DotClicks, DoubleClickResetsTheBand)
{
    openDots();
    setPlain ("l_low_cut", 5.0f);
    setPlain ("l_lf_boost", 3.0f);
    setPlain ("l_lf_atten", 2.0f);
    setPlain ("l_hf_boost", 4.0f);
    setPlain ("l_hf_bw", 6.0f);

    doubleClickAt (eqDot (0));
    // The expected value comes from the parameter table, so this check follows a changed default.
    EXPECT_EQ (choice ("low_cut"), (float) channelParamSpecs[cp::lowCut].defaultValue);
    doubleClickAt (eqDot (2));
    EXPECT_EQ (plainValue ("l_lf_boost"), 0.0f);
    EXPECT_EQ (plainValue ("l_lf_atten"), 0.0f);
    doubleClickAt (eqDot (3));
    EXPECT_EQ (plainValue ("l_hf_boost"), 0.0f);
    // The reset clears the amount and leaves the bandwidth as it was set.
    EXPECT_EQ (plainValue ("l_hf_bw"), 6.0f);

    // Nowhere near a dot: nothing.
    gestures.reset();
    doubleClickAt ({ 900.0f, 300.0f });
    EXPECT_EQ (gestures.changes, 0);
}

TEST_F (DotClicks, LogoOpensTheSiteThroughTheOpener)
{
    openDots();
    juce::StringArray opened;
    // Replacing the opener records the request, so no browser starts during the test.
    access().openSite() = [&] (const juce::URL& url) {
        opened.add (url.toString (true));
        return true;
    };
    editor->mouseDown (at (layout::logoBox.toFloat().getCentre(), leftButton));
    editor->mouseUp (at (layout::logoBox.toFloat().getCentre()));
    editor->mouseDown (at ({ 900.0f, 300.0f }, leftButton));
    editor->mouseUp (at ({ 900.0f, 300.0f }));
    // Comparing the whole list also proves that the click on empty space added nothing.
    EXPECT_EQ (opened, juce::StringArray ("https://brellow.audio"));
}

TEST_F (DotClicks, PointingHandOverTheLogoAndTheDots)
{
    openDots();
    auto& e = *editor;
    struct Case
    {
        juce::Point<float> p;
        bool pointing;
        int hovered;
    };
    // A dot reaches just under 18 units, so 17 below its centre still hovers it. The logo shows
    // the hand without counting as a dot, hence row -1.
    for (const auto& c : { Case { layout::logoBox.toFloat().getCentre(), true, -1 }, Case { eqDot (3), true, 3 },
                           Case { eqDot (3) + juce::Point<float> (0.0f, 17.0f), true, 3 },
                           Case { { 900.0f, 300.0f }, false, -1 }, Case { { 900.0f, 700.0f }, false, -1 } })
    {
        e.mouseMove (at (c.p));
        EXPECT_EQ (e.getMouseCursor() == juce::MouseCursor::PointingHandCursor, c.pointing)
            << c.p.toString();
        EXPECT_EQ (access().getDots().getHovered().row, c.hovered) << c.p.toString();
    }

    e.mouseMove (at (eqDot (3)));
    e.mouseExit (at ({ 0.0f, 0.0f }));
    EXPECT_FALSE (access().getDots().getHovered().exists());

    // A dot's place is empty outside the dots view.
    access().setDotsView (false);
    e.mouseMove (at (eqDot (3)));
    EXPECT_FALSE (access().getDots().getHovered().exists());
    EXPECT_TRUE (e.getMouseCursor() == juce::MouseCursor::NormalCursor);
}

TEST_F (DotClicks, PillReadsTheLiveValues)
{
    openDots();
    setPlain ("l_lf_freq", 2.0f);
    setPlain ("l_lf_boost", 4.0f);
    setPlain ("l_lf_atten", 2.5f);
    // The first argument selects the channel: 0 reads the "l_" parameters and 1 the "r_" ones.
    EXPECT_EQ (access().getDots().pillText (0, { 2, false }), "LOW   60 Hz   BOOST 4.0   ATTEN 2.5");
    setPlain ("r_dip_freq", 6.0f);
    setPlain ("r_dip", 1.0f);
    EXPECT_EQ (access().getDots().pillText (1, { 6, false }), "DIP   2 kHz   1.0");
}

namespace
{
// The dots drawn alone at one pixel per design unit.
juce::Image paintDots (const DotEditing& dots, const DotView& view)
{
    // The image starts fully transparent, so an alpha of 0 later means that nothing was painted at
    // that pixel.
    juce::Image image (juce::Image::ARGB, 1880, 400, true);
    juce::Graphics g (image);
    paintDotScene (g, dots.scene (view));
    return image;
}

// Allows 2 levels per colour channel for blending, and demands near-full alpha so that an empty
// pixel cannot pass as a dark colour.
bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
        && std::abs (a.getBlue() - b.getBlue()) <= 2 && a.getAlpha() >= 250;
}
} // namespace

TEST_F (DotClicks, DrawsActiveFilterSquaresChannelCirclesAndGreyInactiveDots)
{
    DotEditing dots (processor->getState());
    DotView view;
    view.dotsView = true;
    const auto pixel = [] (const juce::Image& image, juce::Point<float> dot, float dx, float dy) { return image.getPixelAt (juce::roundToInt (dot.x + dx), juce::roundToInt (dot.y + dy)); };

    setPlain ("l_hf_boost", 0.0f);
    // Taken once for channel 0 and reused for channel 1 below, which relies on the sampled dots
    // sitting at the same places in both channels.
    auto positions = dots.eqPositions (view);
    auto image = paintDots (dots, view);
    EXPECT_TRUE (near (pixel (image, positions[0], -9.0f, 0.0f), palette::filterDot));
    EXPECT_TRUE (near (pixel (image, positions[2], -9.0f, 0.0f), palette::amber));
    // Rounded squares reach into corners that circles leave empty.
    EXPECT_TRUE (near (pixel (image, positions[0], -10.0f, -10.0f), palette::filterDot));
    // This corner is 12 * 1.414 = 17 units from the centre, outside the circle but still within
    // the square.
    EXPECT_GT (pixel (image, positions[0], -12.0f, -12.0f).getAlpha(), 200);
    EXPECT_EQ (pixel (image, positions[2], -12.0f, -12.0f).getAlpha(), 0);

    view.channel = 1;
    image = paintDots (dots, view);
    EXPECT_TRUE (near (pixel (image, positions[2], -9.0f, 0.0f), palette::cyan));

    // A switched-out section and bypass grey the dots.
    setPlain ("r_in_shelf", 0.0f);
    image = paintDots (dots, view);
    EXPECT_TRUE (near (pixel (image, positions[2], -9.0f, 0.0f), palette::inactiveDot));
    EXPECT_TRUE (near (pixel (image, positions[7], -9.0f, 0.0f), palette::cyan));
    view.soloSection = 1; // the shelves soloed: lit again, the mids not
    image = paintDots (dots, view);
    EXPECT_TRUE (near (pixel (image, positions[2], -9.0f, 0.0f), palette::cyan));
    EXPECT_TRUE (near (pixel (image, positions[7], -9.0f, 0.0f), palette::inactiveDot));
    // Bypass wins over solo: the shelf dot was lit just before and turns grey again.
    view.bypass = true;
    image = paintDots (dots, view);
    EXPECT_TRUE (near (pixel (image, positions[2], -9.0f, 0.0f), palette::inactiveDot));

    // Outside the dots view and KEY mode nothing is drawn.
    view.dotsView = false;
    image = paintDots (dots, view);
    EXPECT_EQ (pixel (image, positions[2], 0.0f, 0.0f).getAlpha(), 0);
}

TEST_F (DotClicks, TheEditorPaintsTheDotsInTheDotsViewOnly)
{
    openDots();
    const auto lc = eqDot (0);
    // Undoes the editor's scale, 1880 / 1316 at the default size, so that one image pixel equals
    // one design unit and dot positions can be sampled directly.
    const float toPixels = 1880.0f / (float) editor->getWidth();
    const auto sample = [&] {
        const auto image = render (toPixels);
        return image.getPixelAt (juce::roundToInt (lc.x - 9.0f), juce::roundToInt (lc.y));
    };
    EXPECT_TRUE (near (sample(), palette::filterDot));
    access().setDotsView (false);
    EXPECT_FALSE (near (sample(), palette::filterDot));
}

// Key dots, as KEY mode shows them for set L/M.
struct KeyDots : DotFixture
{
    std::unique_ptr<DotEditing> dots;
    DotView view;

    void SetUp() override
    {
        // Works on the processor's state without an editor, so the listeners that openDots would
        // add are registered here.
        dots = std::make_unique<DotEditing> (processor->getState());
        view.keyEditChannel = 0;
        view.dbRange = 24.0;
        for (auto* p : processor->getParameters())
            p->addListener (&gestures);
    }

    void TearDown() override
    {
        // The DotEditing goes first because it was built on the state of the processor that the
        // base fixture looks after.
        dots.reset();
        DotFixture::TearDown();
    }

    juce::Point<float> keyDot (int row) const { return dots->keyPositions (view)[(size_t) row]; }

    // Hides the base fixture's version: points go to DotEditing in design units, with no pixel
    // conversion and no mouse events.
    void dragBy (juce::Point<float> from, juce::Point<float> by, bool shift = false)
    {
        dots->press (view, from, false);
        for (int i = 1; i <= 10; ++i)
            dots->drag (view, from + by * ((float) i / 10.0f), shift);
        dots->release();
    }
};

TEST_F (KeyDots, DragSwitchesTheBandOnAndKeepsItsFrequencyRange)
{
    struct Case
    {
        int row;
        const char* on;
        const char* hz;
        float dx;
        float hzAfter;
    };
    // The cases share state. The first stops at the filter's 2 kHz limit, and the second starts
    // from there: 1200 units left would be about 2.8 Hz, so it stops at 20. The last stays inside
    // its range, going from 100 to about 173 Hz.
    for (const auto& c : { Case { 0, "l_fet_scf", "l_fet_scf_hz", 600.0f, 2000.0f },
                           Case { 0, "l_fet_scf", "l_fet_scf_hz", -1200.0f, 20.0f },
                           Case { 4, "l_fet_key_lp", "l_fet_key_lp_hz", 600.0f, 20000.0f },
                           Case { 1, "l_fet_key_ls", "l_fet_key_ls_hz", 100.0f, (float) hzAt (curve::xForFrequency (100.0) + 100.0f) } })
    {
        setPlain (c.on, 0.0f);
        dragBy (keyDot (c.row), { c.dx, 0.0f });
        EXPECT_EQ (plainValue (c.on), 1.0f) << c.hz;
        EXPECT_NEAR (plainValue (c.hz), c.hzAfter, c.hzAfter * 1e-4f) << c.hz;
        EXPECT_EQ (gestures.begins, gestures.ends);
    }
}

TEST_F (KeyDots, GainFollowsThePointerAndIsLimited)
{
    struct Case
    {
        float dy;
        bool shift;
        float gain;
    };
    // 143 units are the dB range: 24 dB, a quarter with Shift; beyond 18 dB it stops.
    for (const auto& c : { Case { -71.5f, false, 12.0f }, Case { -143.0f, false, 18.0f }, Case { -143.0f, true, 6.0f },
                           Case { 143.0f, false, -18.0f } })
    {
        // Back to 0 before each drag, since the gain moves relative to its value at the press.
        setPlain ("l_fet_key_ls_db", 0.0f);
        dragBy (keyDot (1), { 0.0f, c.dy }, c.shift);
        EXPECT_NEAR (plainValue ("l_fet_key_ls_db"), c.gain, 1e-3f) << c.dy << " " << c.shift;
        EXPECT_NEAR (plainValue ("l_fet_key_ls_hz"), 100.0f, 1e-2f);
    }
}

TEST_F (KeyDots, SwitchOnAndDragUndoTogether)
{
    ASSERT_EQ (plainValue ("l_fet_scf"), 0.0f);
    dragBy (keyDot (0), { 200.0f, 0.0f });
    ASSERT_EQ (plainValue ("l_fet_scf"), 1.0f);
    pump();
    processor->undo();
    EXPECT_EQ (plainValue ("l_fet_scf"), 0.0f);
    EXPECT_NEAR (plainValue ("l_fet_scf_hz"), 200.0f, 1e-2f);
}

TEST_F (KeyDots, WheelAndDoubleClick)
{
    struct Case
    {
        int row;
        const char* param;
        float before, deltaY, after;
    };
    // Q is scaled, not shifted: up multiplies by 1.15 and down divides by it, giving 1 / 1.15 =
    // 0.8696. Gains move by 0.5 dB and slopes by one choice, all held within their ranges.
    for (const auto& c : { Case { 2, "l_fet_key_bl_q", 1.0f, 1.0f, 1.15f }, Case { 2, "l_fet_key_bl_q", 1.0f, -1.0f, 0.86956525f },
                           Case { 2, "l_fet_key_bl_q", 9.5f, 1.0f, 10.0f }, Case { 3, "l_fet_key_hs_db", 17.8f, 1.0f, 18.0f },
                           Case { 1, "l_fet_key_ls_db", 2.0f, -1.0f, 1.5f }, Case { 4, "l_fet_key_lp_slope", 1.0f, 1.0f, 2.0f },
                           Case { 0, "l_fet_key_hp_slope", 0.0f, -1.0f, 0.0f } })
    {
        setPlain (c.param, c.before);
        // True means the pointer was over a dot, even if the value was already at its limit, as in
        // the last case.
        EXPECT_TRUE (dots->wheel (view, keyDot (c.row), c.deltaY));
        EXPECT_NEAR (plainValue (c.param), c.after, 1e-4f) << c.param << " " << c.before;
    }
    EXPECT_FALSE (dots->wheel (view, { 1400.0f, 300.0f }, 1.0f));

    setPlain ("l_fet_key_hs", 0.0f);
    // On a key dot the double click toggles the band, whereas on an equaliser dot it resets the
    // amounts.
    dots->doubleClick (view, keyDot (3));
    EXPECT_EQ (plainValue ("l_fet_key_hs"), 1.0f);
    dots->doubleClick (view, keyDot (3));
    EXPECT_EQ (plainValue ("l_fet_key_hs"), 0.0f);
}

TEST_F (KeyDots, ClearingMidDragClosesTheGestures)
{
    dots->press (view, keyDot (2), false);
    // 20 units exceed the three-unit threshold, so gestures are open when clear() arrives in place
    // of a release.
    dots->drag (view, keyDot (2) + juce::Point<float> (0.0f, -20.0f), false);
    EXPECT_GT (gestures.begins, gestures.ends);
    dots->clear();
    EXPECT_EQ (gestures.begins, gestures.ends);
    EXPECT_FALSE (dots->getDragged().exists());
}

} // namespace korvel::testing
