/*
 * Opens the plug-in window through the fixture and checks what a user or a host can see of it: its
 * size, the placement of its controls, and the parameters and stored settings behind them. A test
 * acts on a control, the processor or the stored state, then compares the other sides through
 * access(), plainValue() and state(). Settings that matter at opening are written before
 * openEditor(). Changes of mode and loaded state are checked after a frameUpdate() called by hand,
 * and button clicks after a pump() of the message queue.
 */
#include "EditorFixture.h"
#include "MouseHelpers.h"

#include "editor/frame/DesignLayout.h"

// The window: size, scale and its persistence, the object tree, and the bindings by mode.
namespace korvel::testing
{

using Frame = EditorFixture;

// The button's 100 % is the default window, not the full design size: 1880 x 0.7 = 1316 wide, and
// 1044 x 0.7 = 730.8 rounds to 731 high.
TEST_F (Frame, OpensAtTheDefaultSizeWithOneScaledContent)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getWidth(), 1316);
    EXPECT_EQ (e.getHeight(), 731);
    EXPECT_TRUE (e.isOpaque());
    EXPECT_EQ (access().barButton (bar::scale).getButtonText(), "100 %");

    auto& content = access().getContent();
    EXPECT_EQ (content.getParentComponent(), &e);
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1880, 1044));
    EXPECT_EQ (content.getTransform().mat01, 0.0f);
    EXPECT_EQ (content.getTransform().mat10, 0.0f);
    EXPECT_NEAR (content.getTransform().mat00, 1316.0f / 1880.0f, 1e-6);
    // Both flags start at the opposite of the expected value, so the checks pass only if the call
    // really writes them. The content covers the whole window and must let clicks on empty places
    // through to what lies beneath.
    bool clicksSelf = true, clicksChildren = false;
    content.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_TRUE (clicksChildren);
    // Besides the content only the framework's corner resizer.
    EXPECT_LE (e.getNumChildComponents(), 2);

    for (int t = 0; t < 2; ++t)
    {
        auto& strip = access().getStrip (t);
        EXPECT_EQ (strip.knobs.size(), 23u);
        EXPECT_EQ (strip.switches.size(), 14u);
        for (auto& k : strip.knobs)
            EXPECT_EQ (k.slider.getParentComponent(), &content);
    }
    // Worked examples of the placement.
    EXPECT_EQ (access().getStrip (0).findKnob (cp::lfBoost)->slider.getBounds(), juce::Rectangle<int> (37, 546, 92, 110));
    EXPECT_EQ (access().getStrip (1).findKnob (cp::highCut)->slider.getBounds(), juce::Rectangle<int> (1753, 840, 74, 92));
    EXPECT_EQ (access().getStrip (0).findKnob (cp::fetRatio)->caption.getBounds().getY(), 714 - 30);
    // Caption and knob share a centre line: 33 + 100 / 2 and 37 + 92 / 2 are both 83.
    EXPECT_EQ (access().getStrip (0).findKnob (cp::lfBoost)->caption.getBounds(), juce::Rectangle<int> (33, 530, 100, 14));
    EXPECT_EQ (access().getStrip (1).findSwitch (cp::fetKeySrc)->button.getBounds(), juce::Rectangle<int> (1040, 912, 74, 21));
}

// The scale is the width divided by 1880, so a width of 0 would collapse the content and store a
// useless size for the next opening. The values are taken before the resize and must be unchanged
// after it.
TEST_F (Frame, ZeroWidthLeavesTheLayoutAlone)
{
    auto& e = openEditor();
    const auto transform = access().getContent().getTransform();
    const auto stored = state().getProperty (uisettings::uiScale);
    e.setSize (0, 0);
    EXPECT_TRUE (access().getContent().getTransform() == transform);
    EXPECT_EQ (state().getProperty (uisettings::uiScale), stored);
    EXPECT_EQ (access().barButton (bar::scale).getButtonText(), "100 %");
}

TEST_F (Frame, HostResizeKeepsTheAspectAndIsRestoredOnReopening)
{
    auto& e = openEditor();
    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The four flags say which edges are pulled, in the order top, left, bottom, right, so this is
    // a drag of the lower right corner. 1500 x 1000 has a ratio of 1.5, not 1.8, so the
    // constrainer has to change a side; the test leaves open which one.
    constrainer->setBoundsForComponent (&e, { 0, 0, 1500, 1000 }, false, false, true, true);
    const int w = e.getWidth(), h = e.getHeight();
    EXPECT_NEAR ((double) w / h, 1880.0 / 1044.0, 0.005) << w << " x " << h;
    EXPECT_NEAR ((double) state().getProperty (uisettings::uiScale), w / 1880.0, 1e-9);
    EXPECT_NEAR (access().getScale(), w / 1880.0, 1e-9);

    // Beyond the limits the constrainer stops at 1.5.
    constrainer->setBoundsForComponent (&e, { 0, 0, 4000, 3000 }, false, false, true, true);
    EXPECT_EQ (e.getWidth(), 2820);

    // Back from the largest size, which would otherwise be the one restored. w and h are plain
    // numbers, so the comparison below doesn't need the first window any more.
    constrainer->setBoundsForComponent (&e, { 0, 0, 1500, 1000 }, false, false, true, true);
    auto& reopened = openEditor();
    EXPECT_EQ (reopened.getWidth(), w);
    EXPECT_EQ (reopened.getHeight(), h);
}

TEST_F (Frame, StoredSettingsAreClampedOnOpening)
{
    struct Case
    {
        // The first two are written to the settings, the rest is what the opened window must show.
        // A scale of 3.0 stops at 1.5, so 2820 x 1566; 0.1 is raised to 0.35, so 658 x 365 (from
        // 365.4). The range stays within 12 to 36 dB.
        double uiScale, dbRange;
        int width, height;
        double range;
        const char* rangeText;
    };
    for (auto c : { Case { 3.0, 6.0, 2820, 1566, 12.0, "12 dB" }, Case { 0.1, 99.0, 658, 365, 36.0, "36 dB" },
                    Case { 1.0, 24.0, 1880, 1044, 24.0, "24 dB" } })
    {
        SCOPED_TRACE (c.uiScale);
        uisettings::write (*processor, uisettings::uiScale, c.uiScale);
        uisettings::write (*processor, uisettings::dbRange, c.dbRange);
        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (access().getDbRange(), c.range);
        EXPECT_TRUE (access().barButton (bar::dbRange).getButtonText().endsWith (c.rangeText));
        EXPECT_TRUE (access().barButton (bar::dbRange).getButtonText().startsWith (juce::CharPointer_UTF8 ("\xc2\xb1")));
    }
}

TEST_F (Frame, StoredTextWithOversizedExponentsOpensSafely)
{
    // An infinite scale falls back to the default, a vanishing one clamps to the smallest.
    const std::pair<const char*, int> cases[] { { "3e99999999999", 1316 }, { "5E-00012345678901", 658 } };
    for (auto [text, width] : cases)
    {
        SCOPED_TRACE (text);
        // Set as text and not as a number, so that opening the editor has to cope with the
        // exponent itself.
        state().setProperty (uisettings::uiScale, juce::String (text), nullptr);
        EXPECT_EQ (openEditor().getWidth(), width);
    }
}

TEST_F (Frame, StereoStripsShareTheFirstSetAndDualSeparatesThem)
{
    openEditor();
    access().frameUpdate (0.016);
    auto& boost0 = access().getStrip (0).findKnob (cp::lfBoost)->slider;
    auto& boost1 = access().getStrip (1).findKnob (cp::lfBoost)->slider;

    // 240 pixels of drag cover the whole range: 120 up is half of 0..10.
    drag (boost1, { 0.0f, -120.0f });
    EXPECT_NEAR (plainValue ("l_lf_boost"), 5.0f, 0.05f);
    EXPECT_NEAR (plainValue ("r_lf_boost"), 0.0f, 1e-6f);
    EXPECT_NEAR (boost0.getValue(), 5.0, 0.05);

    setPlain ("mode", 1.0f);
    // The frame binds the second strip to the r_ parameters, so its knob falls from 5 to the
    // untouched 0.
    access().frameUpdate (0.016);
    EXPECT_NEAR (boost0.getValue(), 5.0, 0.05);
    EXPECT_NEAR (boost1.getValue(), 0.0, 1e-6);
    EXPECT_NEAR (plainValue ("l_lf_boost"), 5.0f, 0.05f);

    // 48 of 240 pixels is a fifth of the range, so 2.0 of 10, now on the right channel alone.
    drag (boost1, { 0.0f, -48.0f });
    EXPECT_NEAR (plainValue ("r_lf_boost"), 2.0f, 0.05f);
    EXPECT_NEAR (plainValue ("l_lf_boost"), 5.0f, 0.05f);

    // A stepped knob moves a choice per 160 / (count - 1) pixels.
    auto& lowCut1 = access().getStrip (1).findKnob (cp::lowCut)->slider;
    // lowCut has 11 choices, so one choice takes 160 / 10 = 16 pixels and 32 pixels reach index 2.
    drag (lowCut1, { 0.0f, -32.0f });
    EXPECT_EQ (plainValue ("r_low_cut"), 2.0f);
    EXPECT_EQ (plainValue ("l_low_cut"), 0.0f);

    // Switches follow the same binding.
    auto& in1 = access().getStrip (1).findSwitch (cp::inShelf)->button;
    // triggerClick() only posts the click; pump() has to deliver it before the parameter can be
    // read.
    in1.triggerClick();
    pump();
    EXPECT_EQ (plainValue ("r_in_shelf"), 0.0f);
    EXPECT_EQ (plainValue ("l_in_shelf"), 1.0f);
    EXPECT_TRUE (access().barButton (bar::dual).getToggleState());
    EXPECT_FALSE (access().barButton (bar::stereo).getToggleState());
}

TEST_F (Frame, DoubleClickAndAltClickReturnToTheDefault)
{
    openEditor();
    access().frameUpdate (0.016);
    auto& boost = access().getStrip (0).findKnob (cp::lfBoost)->slider;
    drag (boost, { 0.0f, -96.0f });
    ASSERT_NEAR (plainValue ("l_lf_boost"), 4.0f, 0.05f);
    doubleClick (boost);
    EXPECT_EQ (plainValue ("l_lf_boost"), 0.0f);

    auto& mix = access().getStrip (0).findKnob (cp::fetMix)->slider;
    // Read from the parameter, so the test doesn't repeat the default as a number. It must lie
    // more than 10 above the lower end, or the drag down can't pass the ASSERT.
    const float mixDefault = plainValue ("l_fet_mix");
    drag (mix, { 0.0f, 60.0f });
    ASSERT_LT (plainValue ("l_fet_mix"), mixDefault - 10.0f);
    click (mix, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (plainValue ("l_fet_mix"), mixDefault, 1e-4f);

    auto& output = access().getOutputKnob().slider;
    setPlain ("out_db", -6.0f);
    doubleClick (output);
    EXPECT_EQ (plainValue ("out_db"), 0.0f);
}

TEST_F (Frame, GlobalControlsMoveTheirParameters)
{
    openEditor();
    access().frameUpdate (0.016);
    // In the order of getGlobalSwitch(). The loop runs to numGlobalSwitches, so a new switch needs
    // its id here too.
    const std::array<const char*, 4> ids { "bypass", "match", "delta", "fet_pre" };
    for (int i = 0; i < EditorTestAccess::numGlobalSwitches; ++i)
    {
        access().getGlobalSwitch (i).button.triggerClick();
        pump();
        EXPECT_EQ (plainValue (ids[(size_t) i]), 1.0f) << ids[(size_t) i];
    }
    access().getOutputKnob().slider.setValue (3.5, juce::sendNotificationSync);
    EXPECT_NEAR (plainValue ("out_db"), 3.5f, 1e-4f);
}

// Opened and closed host gestures of one parameter.
struct GestureLog : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0;
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};

TEST_F (Frame, HostModeChangeDuringAKnobDragClosesTheGesture)
{
    openEditor();
    access().frameUpdate (0.016);
    GestureLog left, right;
    param ("l_lf_boost").addListener (&left);
    param ("r_lf_boost").addListener (&right);

    // Mid-drag on the second strip's knob, which moves set L/M in Stereo.
    auto& knob = access().getStrip (1).findKnob (cp::lfBoost)->slider;
    const auto start = knob.getLocalBounds().toFloat().getCentre();
    const juce::ModifierKeys down { juce::ModifierKeys::leftButtonModifier };
    knob.mouseDown (mouseEvent (knob, start, start, down, 1, false));
    knob.mouseDrag (mouseEvent (knob, start + juce::Point<float> (0.0f, -20.0f), start, down, 1, true));
    ASSERT_EQ (left.begins, 1);
    const float leftValue = plainValue ("l_lf_boost");
    EXPECT_GT (leftValue, 0.0f);

    // The host switches to Dual: the strip moves set R/S from now on.
    param ("mode").setValueNotifyingHost (param ("mode").convertTo0to1 (1.0f));
    // The mouse button is still down here, so the close must come from the mode change and not
    // from mouseUp().
    access().frameUpdate (0.016);
    EXPECT_EQ (left.ends, 1);

    // The rest of the drag moves nothing and opens or closes nothing.
    knob.mouseDrag (mouseEvent (knob, start + juce::Point<float> (0.0f, -40.0f), start, down, 1, true));
    knob.mouseUp (mouseEvent (knob, start + juce::Point<float> (0.0f, -40.0f), start, {}, 1, true));
    EXPECT_EQ (left.begins, 1);
    EXPECT_EQ (left.ends, 1);
    // Equal counts are enough here: what must not happen is a gesture on the right parameter that
    // is left open.
    EXPECT_EQ (right.begins, right.ends);
    EXPECT_EQ (plainValue ("l_lf_boost"), leftValue);
    EXPECT_EQ (plainValue ("r_lf_boost"), 0.0f);

    // The parameters hold pointers to these two locals and outlive the test body, so both must be
    // taken off first.
    param ("l_lf_boost").removeListener (&left);
    param ("r_lf_boost").removeListener (&right);
}

TEST_F (Frame, StepsSnapTheGainKnobs)
{
    uisettings::write (*processor, uisettings::steps, true);
    openEditor();
    access().frameUpdate (0.016);
    auto& boost = access().getStrip (0).findKnob (cp::lfBoost)->slider;
    EXPECT_EQ (boost.getInterval(), 0.5);
    drag (boost, { 0.0f, -29.0f }); // 1.21 of the range's 10 snaps to 1.0
    EXPECT_EQ (plainValue ("l_lf_boost"), 1.0f);
    // An interval of 0 means continuous in juce::Slider: the mix is not a gain and keeps its fine
    // travel.
    EXPECT_EQ (access().getStrip (0).findKnob (cp::fetMix)->slider.getInterval(), 0.0);
}

TEST_F (Frame, LoadedStateIsPickedUpByTheNextFrame)
{
    auto& e = openEditor();
    access().frameUpdate (0.016);

    KorvelProcessor other;
    uisettings::write (other, uisettings::dbRange, 36.0);
    uisettings::write (other, uisettings::analyzer, false);
    uisettings::write (other, uisettings::preset, "Mix Bus");
    uisettings::write (other, uisettings::uiScale, 1.0);
    // This value is normalised, so 1.0 picks the last mode, mid/side; setPlain ("mode", 1.0f) in
    // the other tests means index 1, Dual.
    other.getState().getParameter ("mode")->setValueNotifyingHost (1.0f);
    juce::MemoryBlock saved;
    other.getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());

    access().frameUpdate (0.016);
    EXPECT_EQ (access().getDbRange(), 36.0);
    EXPECT_FALSE (processor->getMeters().analyzerEnabled.load());
    EXPECT_EQ (access().getPresetSelector().getText(), "Mix Bus");
    // The saved size applies at once, without reopening the window.
    EXPECT_EQ (e.getWidth(), 1880);
    EXPECT_EQ (e.getHeight(), 1044);
    EXPECT_TRUE (access().barButton (bar::midSide).getToggleState());
    EXPECT_TRUE (access().getStrip (0).copyTo.isVisible());
    EXPECT_EQ (access().getStrip (0).copyTo.getButtonText(), "COPY TO SIDE");
}

TEST_F (Frame, ClosingTheEditorStopsTheAnalyzerFeed)
{
    auto& e = openEditor();
    EXPECT_TRUE (processor->getMeters().analyzerEnabled.load());
    // A value other than -1, so that the -1 below can only come from the closing.
    processor->getMeters().analyzerSource.store (1);
    juce::ignoreUnused (e);
    closeEditor();
    EXPECT_FALSE (processor->getMeters().analyzerEnabled.load());
    EXPECT_EQ (processor->getMeters().analyzerSource.load(), -1);
    // The parameters outlive the attachments: moving one now touches no dead control.
    setPlain ("l_lf_boost", 3.0f);
    pump();
}

} // namespace korvel::testing
