/*
 * Checks how the panel's controls are drawn, at two levels. The PanelLook tests draw single knobs
 * into an image or query the fonts, labels and knob image cache directly, without a window. The
 * EditorFixture tests open the editor and mostly look at the picture kept for each child of the
 * content: render() paints the window and refreshes those pictures, and a change of value makes
 * the control's own picture invalid. Pixel checks count or compare colours, so they need no stored
 * reference images.
 */
#include "EditorFixture.h"

#include "editor/controls/ChoiceLabels.h"
#include "editor/frame/DesignLayout.h"
#include "editor/look/ChildPic.h"
#include "editor/look/KnobImageCache.h"
#include "editor/look/PanelFonts.h"
#include "editor/look/PanelLaf.h"

#include <cmath>

// The look: knob drawing, choice labels, the embedded typeface and the per-control images.
namespace korvel::testing
{
namespace
{
// countTicks() finds the marks by this colour alone, so anything else drawn in a similar red on
// their ring would be counted too.
const juce::Colour tickRed { 0xffff0000 };

// A knob of the given size drawn alone on a transparent image.
juce::Image drawKnob (PanelLaf& laf, int size, int ticks, bool big)
{
    juce::Slider slider;
    // Angles run clockwise from the top: from 225 degrees, lower left, through 360 at the top to
    // 495, lower right. That leaves a gap of 90 degrees at the bottom.
    slider.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    slider.getProperties().set (PanelLaf::ticksProperty, ticks);
    slider.getProperties().set (PanelLaf::bigProperty, big);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, tickRed);
    // A border of 20 pixels all round leaves room for parts drawn outside the knob's box, and the
    // image starts cleared so that any visible pixel was drawn by the knob.
    juce::Image image (juce::Image::ARGB, size + 40, size + 40, true);
    juce::Graphics g (image);
    laf.drawRotarySlider (g, 20, 20, size, size, 0.5f, slider.getRotaryParameters().startAngleRadians,
                          slider.getRotaryParameters().endAngleRadians, slider);
    return image;
}

int countVisiblePixels (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return n;
}

// Red tick marks met walking once around the ring they sit on, from the bottom, where the sweep
// leaves a gap.
int countTicks (const juce::Image& image, int size)
{
    const float half = (float) size * 0.5f;
    // The 20 is the border from drawKnob(). For size 200 the centre is 120, 120 and the radius 96,
    // a ring of about 603 pixels, so 3600 steps move about a sixth of a pixel each and can't jump
    // over a mark.
    const juce::Point<float> c { 20.0f + half, 20.0f + half };
    const float radius = half - 9.0f + 5.0f;
    int runs = 0;
    bool inside = false;
    for (int i = 0; i < 3600; ++i)
    {
        const float a = juce::MathConstants<float>::pi + juce::MathConstants<float>::twoPi * (float) i / 3600.0f;
        const auto p = c + juce::Point<float> (std::sin (a), -std::cos (a)) * radius;
        const auto colour = image.getPixelAt ((int) p.x, (int) p.y);
        // The limits let the softened edges of a mark through, while a neutral grey can't have red
        // above 150 and green below 90.
        const bool red = colour.getAlpha() > 100 && colour.getRed() > 150 && colour.getGreen() < 90;
        // Only the step from not red to red counts, so a mark several samples wide adds one.
        runs += red && ! inside ? 1 : 0;
        inside = red;
    }
    return runs;
}

juce::StringArray choicesOf (int param)
{
    juce::StringArray texts;
    const auto& definition = channelParamSpecs[(size_t) param];
    for (int i = 0; i < definition.choices.count; ++i)
        texts.add (definition.choices.items[i]);
    return texts;
}
} // namespace

TEST (PanelLook, KnobsUnder22UnitsDrawNothing)
{
    PanelLaf laf;
    for (bool big : { false, true })
    {
        // Size 22 is still empty and 24 is drawn; the test leaves 23 open.
        EXPECT_EQ (countVisiblePixels (drawKnob (laf, 22, 11, big)), 0) << big;
        EXPECT_GT (countVisiblePixels (drawKnob (laf, 24, 11, big)), 0) << big;
    }
}

TEST (PanelLook, TickMarksMatchTheChoices)
{
    PanelLaf laf;
    struct Case
    {
        int ticks, expected;
    };
    // One mark per tick, except that a count of 1 still shows two marks.
    for (auto c : { Case { 5, 5 }, Case { 11, 11 }, Case { 3, 3 }, Case { 1, 2 } })
        for (bool big : { false, true })
            EXPECT_EQ (countTicks (drawKnob (laf, 200, c.ticks, big), 200), c.expected) << c.ticks << " big " << big;
}

TEST (PanelLook, ChoiceLabelTexts)
{
    const auto shortTexts = [] (int param) {
        juce::StringArray out;
        for (auto& t : choicesOf (param))
            out.add (choicelabels::shortText (t));
        return out.joinIntoString (" ");
    };
    EXPECT_EQ (shortTexts (cp::fetRatio), "4 8 12 20 ALL");
    EXPECT_EQ (shortTexts (cp::lowCut), "OFF 50 80 100 150 250 500 750 1k 1.5k 2k");
    EXPECT_EQ (shortTexts (cp::highCut), "1.5k 2k 3k 4k 5k 6k 8k 10k 12k 15k OFF");
}

TEST_F (EditorFixture, ChoiceLabelsSurroundTheSteppedKnobsOnly)
{
    openEditor();
    auto& ratio = access().getStrip (0).findKnob (cp::fetRatio)->slider;
    const auto font = panelfonts::font (choicelabels::fontHeight, false);
    const auto labels = choicelabels::place (ratio, choicesOf (cp::fetRatio), font);
    ASSERT_EQ (labels.size(), 5u);
    // Only the top 64 units of the slider's bounds are taken as the knob's area. The label boxes
    // are compared in the same coordinates, those of the slider's parent.
    const auto knob = ratio.getBounds().withHeight (64).toFloat();
    const auto centre = knob.getCentre();
    for (const auto& l : labels)
    {
        // Outside the knob's ring, not far from it.
        const float d = l.box.getCentre().getDistanceFrom (centre);
        EXPECT_GT (d, 23.0f + 9.0f) << l.text;
        EXPECT_LT (d, 60.0f) << l.text;
    }
    // The first choice sits down-left, the last down-right, the middle one on top.
    EXPECT_LT (labels[0].box.getCentreX(), centre.x);
    EXPECT_GT (labels[0].box.getCentreY(), centre.y);
    EXPECT_GT (labels[4].box.getCentreX(), centre.x);
    // Five choices over 270 degrees lie 67.5 apart, so the third is at 135, half way, straight
    // above the centre.
    EXPECT_NEAR (labels[2].box.getCentreX(), centre.x, 0.5f);
    EXPECT_LT (labels[2].box.getCentreY(), centre.y);

    // Continuous knobs have no choices and so no labels.
    EXPECT_TRUE (choicelabels::place (access().getStrip (0).findKnob (cp::lfBoost)->slider, {}, font).empty());
}

TEST (PanelLook, EmbeddedTypefaceIsTheDefault)
{
    PanelLaf laf;
    juce::Label label;
    label.setFont (juce::Font (11.5f, juce::Font::bold));
    const auto font = laf.getLabelFont (label);
    // Pointers are compared: the label's plain bold font has to end up with the very typeface that
    // panelfonts hands out.
    EXPECT_EQ (font.getTypefacePtr(), panelfonts::bold());
    EXPECT_FLOAT_EQ (font.getHeight(), 11.5f);
    EXPECT_EQ (laf.getTypefaceForFont (juce::Font (12.0f)), panelfonts::regular());
    EXPECT_EQ (panelfonts::font (10.0f, false).getTypefacePtr(), panelfonts::regular());
    EXPECT_TRUE (panelfonts::regular() != panelfonts::bold());
}

TEST (PanelLook, KnobImageCacheIsBounded)
{
    KnobImageCache cache;
    const auto& first = cache.get (KnobImageCache::bigKnob, 64);
    EXPECT_EQ (first.getWidth(), 64);
    // The same pixel data shows that the image was kept, not drawn again. This comes before the
    // loop, which may push the first image out.
    EXPECT_EQ (cache.get (KnobImageCache::bigKnob, 64).getPixelData(), first.getPixelData());
    for (int w = 10; w < 40; ++w)
        cache.get (KnobImageCache::smallKnob, w);
    EXPECT_LE (cache.size(), KnobImageCache::maxImages + 1);
    // Heights follow the art's aspect: the shadow is taller than wide.
    EXPECT_EQ (cache.get (KnobImageCache::shadow, 1109).getHeight(), 1119);
}

TEST_F (EditorFixture, ChildPicsRepaintAtANewPixelScale)
{
    openEditor();
    access().frameUpdate (0.016);
    auto& knob = access().getStrip (0).findKnob (cp::lfBoost)->slider;
    auto* pic = dynamic_cast<ChildPic*> (knob.getCachedComponentImage());
    ASSERT_NE (pic, nullptr);
    for (auto* child : access().getContent().getChildren())
        EXPECT_NE (dynamic_cast<ChildPic*> (child->getCachedComponentImage()), nullptr);

    render (1.0f);
    ASSERT_TRUE (pic->isValid());
    const auto oneX = pic->getPixelArea();
    // The window's 0.7 times the display's 1.0; at a density of 2 it becomes 1.4 and the 92-unit
    // knob about 129 pixels wide.
    EXPECT_NEAR (pic->getPixelScale(), 0.7f, 1e-4f);
    EXPECT_NEAR (oneX.getWidth(), 92 * 0.7, 2.0); // rounded out to whole pixels

    render (2.0f); // the window moved to a display at twice the density
    EXPECT_NEAR (pic->getPixelScale(), 1.4f, 1e-4f);
    EXPECT_NEAR (pic->getPixelArea().getWidth(), 92 * 1.4, 2.0);
    EXPECT_EQ (pic->getImage().getWidth(), pic->getPixelArea().getWidth());

    // A change of value invalidates only the control that changed.
    auto* otherPic = dynamic_cast<ChildPic*> (access().getStrip (0).findKnob (cp::dip)->slider.getCachedComponentImage());
    setPlain ("l_lf_boost", 7.0f);
    EXPECT_FALSE (pic->isValid());
    EXPECT_TRUE (otherPic->isValid());
}

TEST_F (EditorFixture, DisabledSwitchDrawsAtItsAlpha)
{
    setPlain ("mode", 1.0f); // Dual: FET LINK is dimmed
    openEditor();
    access().frameUpdate (0.016);
    auto& link = access().getStrip (0).findSwitch (cp::fetLink)->button;
    ASSERT_FALSE (link.isEnabled());
    ASSERT_NEAR (link.getAlpha(), 0.4f, 0.01f);

    const auto centre = link.getBounds().getCentre();
    const float s = 1316.0f / 1880.0f;
    const juce::Point<int> px { juce::roundToInt ((float) centre.x * s), juce::roundToInt ((float) centre.y * s) };
    // Three renders of the same pixel: dimmed, at full alpha and with the switch hidden. The
    // dimmed one must lie 40 % of the way from background to full, so at 140 between 100 and 200.
    const auto dimmed = render().getPixelAt (px.x, px.y);
    link.setAlpha (1.0f);
    const auto full = render().getPixelAt (px.x, px.y);
    link.setVisible (false);
    const auto behind = render().getPixelAt (px.x, px.y);

    const auto expected = behind.interpolatedWith (full, 0.4f);
    EXPECT_NEAR (dimmed.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (dimmed.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR (dimmed.getBlue(), expected.getBlue(), 3);
    // Without a clear difference between switch and background the three checks above would pass
    // at any alpha.
    EXPECT_GT (std::abs (full.getRed() - behind.getRed()) + std::abs (full.getBlue() - behind.getBlue()), 30);
}

TEST_F (EditorFixture, AnIdleFrameRepaintsNothing)
{
    openEditor();
    access().frameUpdate (0.016);
    render();
    // Taken after the first render(), so that the panel's initial drawing isn't counted.
    const int renders = access().getStaticPanel().getRenderCount();
    for (int i = 0; i < 10; ++i)
        access().frameUpdate (0.016);
    for (auto* child : access().getContent().getChildren())
    {
        auto* pic = dynamic_cast<ChildPic*> (child->getCachedComponentImage());
        ASSERT_NE (pic, nullptr);
        // A hidden control isn't painted by render(), so its picture may stay invalid.
        EXPECT_TRUE (pic->isValid() || ! child->isVisible()) << child->getName();
    }
    render();
    EXPECT_EQ (access().getStaticPanel().getRenderCount(), renders);

    // A mode change redraws the panel once (titles change).
    setPlain ("mode", 1.0f);
    access().frameUpdate (0.016);
    render();
    EXPECT_EQ (access().getStaticPanel().getRenderCount(), renders + 1);
}

} // namespace korvel::testing
