/*
 * Drives an open editor the way a user would and checks what comes of it in parameter values, the
 * display's record, keyboard focus, accessibility handlers and rendered pixels. Input takes two
 * routes: keys and hovering go through the native window's peer, so focus and routing are tested
 * too, while the click, drag and mouseEvent helpers aim at one component directly. A test calls
 * open() first; the peer route then puts that editor on the desktop the first time it is needed.
 * Tests call frame() before reading what the panel refreshes, and pump() before reading what
 * arrives as a message.
 */
#include "EditorFixture.h"
#include "MouseHelpers.h"

#include "core/parameters/ParameterHelp.h"
#include "core/parameters/ParameterTable.h"
#include "editor/controls/ParameterMenu.h"
#include "editor/frame/DesignLayout.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFolder.h"

#include <map>
#include <set>

// What a user reaches for beyond the panel's own drawing: stepping through presets, seeing that
// a preset was edited, help on hover, the keyboard, fine knob moves, the parameter menu and what
// a screen reader finds. Mouse and keys go through the window's peer where the path matters.
namespace korvel::testing
{
namespace
{
// Adds to the fixture what needs a real window: peer(), and moveMouseTo() and press(), which go
// through it. All its helpers work on the editor that open() made, so none of them may be called
// before it.
struct Workflow : EditorFixture
{
    // The window on the (virtual) screen, so that events can come in through its peer.
    juce::ComponentPeer& peer()
    {
        // The window is made once per editor, on first use. After another open() the new editor is
        // not on the desktop yet, so the next call does the whole set-up again.
        if (! editor->isOnDesktop())
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
            // The display's own events for the new window (mapping, focus) come first: the window
            // takes the focus once, and only then do its controls keep what they are given.
            editor->grabKeyboardFocus();
            // The focus arrives from the window system, not from the call above, so this polls: at
            // most 100 rounds of pump (20). If it never comes the loop simply ends, and the tests'
            // own focus checks fail instead of hanging.
            for (int wait = 0; wait < 100 && ! editor->getPeer()->isFocused(); ++wait)
                pump (20);
            pump (100);
        }
        return *editor->getPeer();
    }

    // Sends a mouse event with no buttons held, which the peer treats as a plain move. The editor
    // is the top-level component here, so its own coordinates are the ones the peer expects.
    void moveMouseTo (juce::Component& c)
    {
        const auto at = editor->getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat();
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // The result says whether some component used the key; false means it was left for others,
    // such as a host. The key goes to whatever has the focus at that moment, so tests set the
    // focus first.
    bool press (const juce::KeyPress& key) { return peer().handleKeyPress (key); }

    // Null when no component of this process has the focus.
    juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    // Looks in the first strip only, by channel parameter index. The result of findKnob is
    // dereferenced unchecked, so the parameter must be one that strip shows as a knob.
    ParamKnob& knob (int param) { return *access().getStrip (0).findKnob (param); }

    // The controls Tab walks, in its order.
    std::vector<juce::Component*> tabOrder()
    {
        // Built anew on each call because showing depends on the current mode. An unset explicit
        // order reads as 0 and would sort to the front here, while JUCE's own traversal puts such
        // components last, so each control that takes the keyboard needs an order above 0.
        std::vector<juce::Component*> order;
        for (const auto& entry : access().getControls().getEntries())
            if (entry.component->isShowing() && entry.component->getWantsKeyboardFocus())
                order.push_back (entry.component);
        std::sort (order.begin(), order.end(),
                   [] (auto* a, auto* b) { return a->getExplicitFocusOrder() < b->getExplicitFocusOrder(); });
        return order;
    }

    // Pixels of the top edge of the frame the focus mark draws around a control that differ.
    int markEdgeChanges (const juce::Image& a, const juce::Image& b, juce::Component& control)
    {
        // The frame lies just outside the control, hence the expansion by 2. A control 40 pixels
        // wide gives an area 44 wide, and only its topmost row is compared, so a change inside the
        // control, such as a turned pointer, does not count. Both images must be renders of the
        // whole editor at the same size.
        const auto area = editor->getLocalArea (&control, control.getLocalBounds()).expanded (2);
        int changed = 0;
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += a.getPixelAt (x, area.getY()) != b.getPixelAt (x, area.getY()) ? 1 : 0;
        return changed;
    }

    // The text in the box, including the " *" an edited preset carries; processor->getPresetName()
    // is asked separately where the bare name matters.
    juce::String presetShown() { return access().getPresetSelector().getText(); }
};

// commandModifier is Ctrl on Windows and Linux and Cmd on macOS. The text character 0 matches any
// when JUCE compares key presses, so only key code and modifiers count.
const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress ctrlShiftZ ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
} // namespace

TEST_F (Workflow, ArrowsStepThroughTheMenuInOrderAndWrap)
{
    ScopedHome home;
    open();
    std::vector<juce::String> names;
    // Headings are entries of the menu too, but the arrows step over them. With them left out,
    // names holds the presets in exactly the order the arrows should follow.
    for (const auto& entry : access().getPresetMenu().getEntries())
        if (! entry.isHeading)
            names.push_back (entry.text);
    // More than two, because names[2] is read below and the wrap needs a last preset distinct from
    // its neighbours.
    ASSERT_GT (names.size(), 2u);
    ASSERT_EQ (presetShown(), names.front());

    click (access().barButton (bar::presetNext));
    EXPECT_EQ (presetShown(), names[1]);
    EXPECT_EQ (processor->getPresetName(), names[1]);
    click (access().barButton (bar::presetNext));
    EXPECT_EQ (presetShown(), names[2]);
    // From names[2] two steps back give names[1] and then the front; the third one passes the
    // start and lands on the last.
    click (access().barButton (bar::presetPrevious));
    click (access().barButton (bar::presetPrevious));
    EXPECT_EQ (presetShown(), names.front());
    click (access().barButton (bar::presetPrevious));
    EXPECT_EQ (presetShown(), names.back()) << "wraps at the start";
    click (access().barButton (bar::presetNext));
    EXPECT_EQ (presetShown(), names.front()) << "wraps at the end";

    // Each step is one undo step: undoing one goes back exactly one preset.
    click (access().barButton (bar::presetNext));
    // Taken while names[1] is loaded, so that after stepping on to names[2] and undoing, the
    // values can be compared as well as the name.
    const auto second = processor->captureSlotValues();
    click (access().barButton (bar::presetNext));
    frame();
    click (access().barButton (bar::undo));
    frame();
    EXPECT_EQ (presetShown(), names[1]);
    EXPECT_EQ (processor->captureSlotValues().values, second.values);
}

TEST_F (Workflow, AnEditedPresetIsMarkedUntilItsSettingsComeBack)
{
    ScopedHome home;
    open();
    click (access().barButton (bar::presetNext));
    const auto name = presetShown();
    ASSERT_FALSE (name.endsWith ("*"));

    auto& boost = param ("l_lf_boost");
    const float original = boost.getValue();
    boost.beginChangeGesture();
    // Goes to the far side of the normalised range so that the value is sure to change: 0.3
    // becomes 0.8, and 0.5 or more becomes 0.2. The gesture calls around it make it one edit, as a
    // host or a knob would report it.
    boost.setValueNotifyingHost (original < 0.5f ? 0.8f : 0.2f);
    boost.endChangeGesture();
    frame();
    EXPECT_EQ (presetShown(), name + " *");

    // Undo back to the preset's settings clears the mark; redo brings it back.
    press (ctrlZ);
    frame();
    EXPECT_EQ (presetShown(), name);
    EXPECT_EQ (boost.getValue(), original);
    press (ctrlY);
    frame();
    EXPECT_EQ (presetShown(), name + " *");

    // Picking the shown preset again reloads it, as one undo step.
    const int itemId = access().getPresetMenu().findItemId (name);
    // JUCE keeps item id 0 for nothing chosen, so a name that was not found must stop the test
    // before the id is used.
    ASSERT_GT (itemId, 0);
    // Calls the handler directly with the item already shown, so the reload is tested without
    // relying on a change of selection to trigger it.
    access().getPresetSelector().onPick (itemId);
    frame();
    EXPECT_EQ (presetShown(), name);
    EXPECT_EQ (boost.getValue(), original);
    press (ctrlZ);
    frame();
    // The redo above had put the edited value back before the reload, so undoing the reload must
    // return to that edit and not to the preset's own value.
    EXPECT_NE (boost.getValue(), original);

    // Saving names the preset after the file and takes the settings as they are: no mark.
    presetFolder().createDirectory();
    // No extension is given, and the name shown afterwards is the bare file name, without the " *"
    // the edit had caused.
    ASSERT_TRUE (access().savePresetTo (presetFolder().getChildFile ("Edited")));
    frame();
    EXPECT_EQ (presetShown(), "Edited");
}

TEST_F (Workflow, HoveringAControlShowsItsHelpLineWithItsValue)
{
    open();
    setPlain ("l_lf_boost", 4.0f);
    auto& boost = knob (cp::lfBoost);
    moveMouseTo (boost.slider);
    frame();
    const auto help = access().displayRecord().help;
    EXPECT_TRUE (help.startsWith ("Stereo Low: Low Boost  -  ")) << help;
    EXPECT_TRUE (help.endsWith ("4.0")) << help;
    // The count as it stands with the 4.0 line shown. It has to grow after the next change, which
    // proves that the display was repainted and not just its record updated.
    const auto shown = access().getDisplayRepaintCount();

    // The value follows the knob while the mouse stays on it.
    setPlain ("l_lf_boost", 6.5f);
    frame();
    EXPECT_TRUE (access().displayRecord().help.endsWith ("6.5"));
    EXPECT_GT (access().getDisplayRepaintCount(), shown);

    // The editor's own buttons have lines too; off every control the line is empty.
    moveMouseTo (access().barButton (bar::undo));
    frame();
    EXPECT_TRUE (access().displayRecord().help.startsWith ("Undo  -  ")) << access().displayRecord().help;
    // A point in the panel's top left corner, clear of the controls. moveMouseTo cannot be used
    // for this, as it aims at a component.
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 5.0f, 5.0f }, {},
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::Time::currentTimeMillis());
    frame();
    EXPECT_TRUE (access().displayRecord().help.isEmpty());
}

TEST_F (Workflow, EveryControlHasATitleAndADescription)
{
    open();
    std::set<juce::Component*> listed;
    for (const auto& entry : access().getControls().getEntries())
    {
        EXPECT_TRUE (entry.title.isNotEmpty());
        EXPECT_TRUE (entry.description.isNotEmpty()) << entry.title;
        listed.insert (entry.component);
    }
    // Goes the other way round from the loop above: that one checks what is listed, this one finds
    // a control that was added to the panel but never listed. Only direct children of the content
    // are looked at, so a control nested inside another one, such as a knob's value box, is not
    // asked for.
    for (auto* child : access().getContent().getChildren())
    {
        const bool control = dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
            || dynamic_cast<juce::ComboBox*> (child) != nullptr;
        if (control)
        {
            EXPECT_EQ (listed.count (child), 1u) << child->getName() << " " << child->getTitle();
        }
    }
}

TEST_F (Workflow, UndoAndRedoKeysDoWhatTheButtonsDoAndOtherKeysPassOn)
{
    open();
    auto& boost = param ("l_lf_boost");
    boost.beginChangeGesture();
    boost.setValueNotifyingHost (0.6f);
    boost.endChangeGesture();
    frame();

    EXPECT_TRUE (press (ctrlZ));
    // Undo lands on the default because the edit above is the first one made in this test. Exact
    // comparison is right here, since undo has to restore the value and not come close to it.
    EXPECT_EQ (boost.getValue(), boost.getDefaultValue());
    EXPECT_TRUE (press (ctrlShiftZ));
    EXPECT_EQ (boost.getValue(), 0.6f);
    EXPECT_TRUE (press (ctrlZ));
    EXPECT_TRUE (press (ctrlY));
    EXPECT_EQ (boost.getValue(), 0.6f);

    // Both keys must come back unused, or the editor would swallow shortcuts that belong to the
    // host.
    EXPECT_FALSE (press (juce::KeyPress ('q', {}, 'q')));
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::F5Key)));
}

TEST_F (Workflow, ArrowPageAndHomeKeysMoveTheFocusedKnob)
{
    open();
    peer();
    auto& peak = knob (cp::lmPeak); // 0..10, continuous
    auto& hz = knob (cp::dipFreq);  // stepped, 11 positions
    // One key press: the knob is set to from, in plain units, and must stand at to afterwards. For
    // a stepped knob the plain value is the index of the position.
    struct Case
    {
        ParamKnob* knob;
        const char* id;
        int key;
        float from, to;
    };
    // On the continuous knob an arrow moves by 0.1 and a page key by 1, so 5.0 goes to 5.1 or 6.0.
    // On the stepped one both move a single position, 3 to 4. Home goes to the default, 0 for the
    // peak and position 3 for the dip frequency, which is why that case starts at 9.
    const Case cases[] = {
        { &peak, "l_lm_peak", juce::KeyPress::upKey, 5.0f, 5.1f },
        { &peak, "l_lm_peak", juce::KeyPress::leftKey, 5.0f, 4.9f },
        { &peak, "l_lm_peak", juce::KeyPress::pageUpKey, 5.0f, 6.0f },
        { &peak, "l_lm_peak", juce::KeyPress::pageDownKey, 5.0f, 4.0f },
        { &peak, "l_lm_peak", juce::KeyPress::homeKey, 5.0f, 0.0f },
        { &hz, "l_dip_freq", juce::KeyPress::rightKey, 3.0f, 4.0f },
        { &hz, "l_dip_freq", juce::KeyPress::downKey, 3.0f, 2.0f },
        { &hz, "l_dip_freq", juce::KeyPress::pageUpKey, 3.0f, 4.0f },
        { &hz, "l_dip_freq", juce::KeyPress::homeKey, 9.0f, 3.0f },
    };
    for (const auto& c : cases)
    {
        // Each case sets its own start, so no result depends on the key pressed before it.
        setPlain (c.id, c.from);
        c.knob->slider.grabKeyboardFocus();
        ASSERT_EQ (focused(), &c.knob->slider);
        const bool undoBefore = processor->canUndo();
        EXPECT_TRUE (press (juce::KeyPress (c.key)));
        EXPECT_NEAR (plainValue (c.id), c.to, 1e-4f) << c.id << " key " << c.key;
        processor->flushGesture();
        EXPECT_TRUE (processor->canUndo() || undoBefore) << "a key edit is an undo step";
    }
}

TEST_F (Workflow, EnterOnAKnobTakesATypedValueAsOneUndoStep)
{
    open();
    peer();
    auto& peak = knob (cp::lmPeak);
    const float start = plainValue ("l_lm_peak");
    peak.slider.grabKeyboardFocus();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    auto* typing = dynamic_cast<juce::TextEditor*> (focused());
    ASSERT_NE (typing, nullptr) << "Enter opens the value box for typing";
    // Each character goes through the peer with its text character set, because a text editor
    // inserts that and not the key code.
    for (auto c : juce::String ("4.5"))
        press (juce::KeyPress (c, {}, c));
    press (juce::KeyPress (juce::KeyPress::returnKey));
    pump(); // the value box hears of Enter through a message
    EXPECT_NEAR (plainValue ("l_lm_peak"), 4.5f, 1e-3f);
    // The argument true also accepts a child of the slider as the focused one.
    EXPECT_TRUE (peak.slider.hasKeyboardFocus (true)) << "the keyboard stays on the knob";
    EXPECT_TRUE (press (ctrlZ));
    EXPECT_NEAR (plainValue ("l_lm_peak"), start, 1e-3f) << "the typed value is one undo step";
}

TEST_F (Workflow, TabWalksThePanelInReadingOrderWithAVisibleMark)
{
    open();
    peer();
    const auto order = tabOrder();
    // The test indexes up to order[5], and first and last must lie far enough apart for the check
    // of their heights to mean something.
    ASSERT_GT (order.size(), 10u);

    // Reading order: the first is nearer the top than the last, rows read left to right.
    const auto top = [this] (juce::Component* c) { return access().getContent().getLocalArea (c, c->getLocalBounds()).getY(); };
    EXPECT_LT (top (order.front()), top (order.back()));

    order[0]->grabKeyboardFocus();
    pump();
    // Rendered with the focus on order[0], so the edge above order[4] is still bare and any later
    // difference there comes from its mark.
    const auto unmarked = render();
    for (size_t i = 1; i < 6; ++i)
    {
        EXPECT_TRUE (press (tab));
        EXPECT_EQ (focused(), order[i]) << i;
    }
    // The loop ended on order[5], so one step back gives order[4], the control whose mark is then
    // measured.
    EXPECT_TRUE (press (shiftTab));
    EXPECT_EQ (focused(), order[4]);
    pump(); // focus changes reach their listeners asynchronously

    // The mark: amber pixels around the focused control that were not there before.
    EXPECT_GT (markEdgeChanges (render(), unmarked, *order[4]), order[4]->getWidth() / 2);
}

TEST_F (Workflow, TabGoesFromKnobToKnobPastTheirValueBoxesAndWraps)
{
    open();
    peer();
    const auto order = tabOrder();
    auto& peak = knob (cp::lmPeak);
    const auto at = std::find (order.begin(), order.end(), &peak.slider);
    // The knob needs a neighbour on both sides, since at + 1 and at - 1 are both dereferenced
    // below.
    ASSERT_TRUE (at != order.begin() && at != order.end() && at + 1 != order.end());

    peak.slider.grabKeyboardFocus();
    EXPECT_TRUE (press (tab));
    EXPECT_EQ (focused(), *(at + 1)) << "not the knob's own value box";
    EXPECT_TRUE (press (shiftTab));
    // The first Shift+Tab comes back to the knob from its successor; this second one must leave it
    // for its predecessor without stopping in the value box.
    EXPECT_TRUE (press (shiftTab));
    EXPECT_EQ (focused(), *(at - 1));

    order.back()->grabKeyboardFocus();
    EXPECT_TRUE (press (tab));
    EXPECT_EQ (focused(), order.front());
    EXPECT_TRUE (press (shiftTab));
    EXPECT_EQ (focused(), order.back());
}

TEST_F (Workflow, TabBeforeAnyControlHasTheKeyboardStartsAtAnEnd)
{
    const struct
    {
        juce::KeyPress key;
        bool toFirst;
    } cases[] = { { tab, true }, { shiftTab, false } };
    for (const auto& c : cases)
    {
        // Opened afresh for each case: the first Tab moves the focus into a control, and the
        // second case again needs an editor none of whose controls has it.
        auto& e = open();
        peer();
        ASSERT_EQ (focused(), &e) << "the window has the keyboard, no control of it yet";
        EXPECT_TRUE (press (c.key));
        const auto order = tabOrder();
        EXPECT_EQ (focused(), c.toFirst ? order.front() : order.back()) << (c.toFirst ? "Tab" : "Shift+Tab");
    }
}

TEST_F (Workflow, APressedKnobTakesTheKeyboardWithoutAMark)
{
    auto& e = open();
    peer();
    auto& peak = knob (cp::lmPeak);
    setPlain ("l_lm_peak", 5.0f);
    pump();
    const auto unpressed = render();
    const auto at = e.getLocalArea (&peak.slider, peak.slider.getLocalBounds()).getCentre().toFloat();
    const auto mouse = [&] (juce::ModifierKeys mods) {
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    // A whole click as the window sees it: the pointer arrives with no button, the left button
    // goes down, then up. It goes through the peer because a direct call to mouseDown would skip
    // JUCE's own step of giving the pressed component the focus.
    mouse ({});
    mouse (juce::ModifierKeys::leftButtonModifier);
    mouse ({});
    pump();
    EXPECT_EQ (focused(), &peak.slider);
    // None of the edge pixels may differ: the mark belongs to focus reached by keyboard. The knob
    // does hold the focus, as the arrow key below shows by moving it from 5.0 to 5.1.
    EXPECT_EQ (markEdgeChanges (render(), unpressed, peak.slider), 0);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_NEAR (plainValue ("l_lm_peak"), 5.1f, 1e-4f) << "the arrows go to the knob just pressed";
}

// As the stand-alone program's window: a window that wants the keyboard itself, around the panel.
TEST_F (Workflow, KeysReachThePanelInsideAWindowThatTakesTheKeyboard)
{
    auto& e = open();
    juce::Component window;
    window.setWantsKeyboardFocus (true);
    window.setSize (e.getWidth(), e.getHeight());
    window.addAndMakeVisible (e);
    window.addToDesktop (0);
    window.setVisible (true);
    window.grabKeyboardFocus();
    for (int wait = 0; wait < 100 && ! window.getPeer()->isFocused(); ++wait)
        pump (20);
    pump (100);
    EXPECT_TRUE (e.hasKeyboardFocus (true)) << "the window hands the keyboard on into the panel";

    auto& boost = param ("l_lf_boost");
    const float original = boost.getValue();
    boost.beginChangeGesture();
    boost.setValueNotifyingHost (original < 0.5f ? 0.8f : 0.2f);
    boost.endChangeGesture();
    // Keys go through the outer window's peer. press() would not do here: it calls peer(), which
    // would put the editor on the desktop by itself, and JUCE takes a component out of its parent
    // when that happens.
    EXPECT_TRUE (window.getPeer()->handleKeyPress (ctrlZ));
    EXPECT_EQ (boost.getValue(), original);
    EXPECT_TRUE (window.getPeer()->handleKeyPress (tab));
    EXPECT_EQ (focused(), tabOrder().front());

    // A control that gives the keyboard away (a value box does as it closes) leaves it with the
    // panel, not with the window.
    pump();
    focused()->giveAwayKeyboardFocus();
    pump();
    EXPECT_EQ (focused(), tabOrder().front());
    // addAndMakeVisible takes no ownership, so the editor is detached here before the local window
    // is destroyed.
    window.removeChildComponent (&e);
}

TEST_F (Workflow, ShiftMakesKnobDragsAndWheelsFine)
{
    open();
    auto& peak = knob (cp::lmPeak);
    setPlain ("l_lm_peak", 2.0f);
    // Upwards is negative y, so this raises the value. The same 60 pixel drag from the same start
    // is then made with Shift, which makes the two distances comparable.
    drag (peak.slider, { 0.0f, -60.0f });
    const float coarse = plainValue ("l_lm_peak") - 2.0f;
    setPlain ("l_lm_peak", 2.0f);
    drag (peak.slider, { 0.0f, -60.0f }, juce::ModifierKeys::shiftModifier);
    const float fine = plainValue ("l_lm_peak") - 2.0f;
    ASSERT_GT (coarse, 1.0f);
    EXPECT_NEAR (fine, coarse * (float) PanelSlider::fineFactor, 0.02f);

    // Letting go of Shift mid-drag goes on from where the fine drag left the knob.
    setPlain ("l_lm_peak", 2.0f);
    auto& s = peak.slider;
    const auto start = s.getLocalBounds().toFloat().getCentre();
    const juce::ModifierKeys down { juce::ModifierKeys::leftButtonModifier };
    const auto shiftDown = down.withFlags (juce::ModifierKeys::shiftModifier);
    // The steps are sent one by one because drag() holds the same modifiers throughout, and here
    // Shift is let go between two moves of a single press.
    s.mouseDown (mouseEvent (s, start, start, down, 1, false));
    s.mouseDrag (mouseEvent (s, start + juce::Point<float> (0.0f, -60.0f), start, shiftDown, 1, true));
    const float afterFine = plainValue ("l_lm_peak");
    s.mouseDrag (mouseEvent (s, start + juce::Point<float> (0.0f, -61.0f), start, down, 1, true));
    s.mouseUp (mouseEvent (s, start + juce::Point<float> (0.0f, -61.0f), start, {}, 1, true));
    // One more pixel without Shift must add one coarse pixel to the fine position. If 60 pixels
    // gave 3.0 coarse and a tenth of that fine, the knob would stand at 2.3 and go on to 2.35.
    // Measuring the whole drag anew as coarse would throw it to about 5.05.
    EXPECT_NEAR (plainValue ("l_lm_peak"), afterFine + coarse / 60.0f, 0.02f);

    // The wheel: a tenth as far with Shift.
    const auto wheelBy = [&] (juce::ModifierKeys mods) {
        // Both turns start from 5.0, away from the ends of the 0 to 10 range, so neither is cut
        // short.
        setPlain ("l_lm_peak", 5.0f);
        juce::MouseWheelDetails w {};
        w.deltaY = 0.2f;
        const auto at = s.getLocalBounds().toFloat().getCentre();
        juce::Thread::sleep (2); // the slider skips a wheel event stamped with the last one's time
        s.mouseWheelMove (mouseEvent (s, at, at, mods, 0, false), w);
        return plainValue ("l_lm_peak") - 5.0f;
    };
    const float wheel = wheelBy ({}), fineWheel = wheelBy (juce::ModifierKeys::shiftModifier);
    ASSERT_GT (wheel, 0.0f);
    EXPECT_NEAR (fineWheel, wheel * (float) PanelSlider::fineFactor, 0.02f);
}

TEST_F (Workflow, SteppedKnobsReturnToTheirDefaultOnDoubleAndAltClick)
{
    open();
    auto& hz = knob (cp::dipFreq);
    const float defaultIndex = (float) channelParamSpecs[cp::dipFreq].defaultValue;
    // Any position but the default will do; it is set again before the Alt+click, as the double
    // click has already put the knob back.
    setPlain ("l_dip_freq", 8.0f);
    doubleClick (hz.slider);
    EXPECT_EQ (plainValue ("l_dip_freq"), defaultIndex);
    setPlain ("l_dip_freq", 8.0f);
    click (hz.slider, juce::ModifierKeys::altModifier);
    EXPECT_EQ (plainValue ("l_dip_freq"), defaultIndex);
}

TEST_F (Workflow, RightClickOpensTheParameterMenuAndMovesNothing)
{
    auto& e = open();
    auto& peak = knob (cp::lmPeak);
    setPlain ("l_lm_peak", 3.0f);
    const auto popup = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    auto& s = peak.slider;
    const auto at = s.getLocalBounds().toFloat().getCentre();
    s.mouseDown (mouseEvent (s, at, at, popup, 1, false));
    // The right button is still held during this 50 pixel move, which with the left button would
    // have turned the knob. The value must stay exactly 3.0.
    s.mouseDrag (mouseEvent (s, at + juce::Point<float> (0.0f, -50.0f), at, popup, 1, true));
    s.mouseUp (mouseEvent (s, at, at, {}, 1, false));
    EXPECT_EQ (plainValue ("l_lm_peak"), 3.0f);
    auto& in = *access().getStrip (0).findSwitch (cp::inMid);
    const bool wasOn = in.button.getToggleState();
    in.button.mouseDown (mouseEvent (in.button, {}, {}, popup, 1, false));
    in.button.mouseUp (mouseEvent (in.button, {}, {}, {}, 1, false));
    EXPECT_EQ (in.button.getToggleState(), wasOn);
    EXPECT_EQ (e.getHostContext(), nullptr) << "outside a host the panel's own menu is the one";
    // The right clicks above may have left menus open, and they would stay active into the checks
    // that follow.
    juce::PopupMenu::dismissAllActiveMenus();

    // The panel's menu: both items on a knob, only the default on a switch.
    EXPECT_EQ (parametermenu::build (true).getNumItems(), 2);
    EXPECT_EQ (parametermenu::build (false).getNumItems(), 1);
    parametermenu::apply (parametermenu::setToDefault, *s.parameter, s);
    EXPECT_EQ (plainValue ("l_lm_peak"), 0.0f);
    parametermenu::apply (parametermenu::enterValue, *s.parameter, s);
    bool editing = false;
    // The value box is a Label among the slider's children, and being edited is the sign that it
    // is open for typing.
    for (auto* child : s.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            editing = editing || label->isBeingEdited();
    EXPECT_TRUE (editing);
    // JUCE reports 0 when a menu is dismissed without a choice, so applying 0 must change nothing.
    parametermenu::apply (0, *s.parameter, s);
    EXPECT_EQ (plainValue ("l_lm_peak"), 0.0f);
}

TEST_F (Workflow, ScreenReadersFindEveryControlWithItsTitleValueAndDescription)
{
    auto& e = open();
    setPlain ("l_lm_peak", 4.0f);
    peer(); // handlers exist for components in a window
    // Keyed by component, so each listed control can be looked up after one walk of the tree. The
    // handlers belong to their components, so the pointers hold only while the editor stays open
    // and unchanged.
    std::map<const juce::Component*, const juce::AccessibilityHandler*> found;
    // A std::function and not a plain auto lambda, because it calls itself for each child.
    std::function<void (const juce::AccessibilityHandler&)> walk = [&] (const juce::AccessibilityHandler& h) {
        found[&h.getComponent()] = &h;
        for (auto* child : h.getChildren())
            walk (*child);
    };
    auto* root = e.getAccessibilityHandler();
    ASSERT_NE (root, nullptr);
    walk (*root);

    for (const auto& entry : access().getControls().getEntries())
    {
        // Screen readers step over hidden and disabled controls (UNDO with nothing to undo).
        if (! entry.component->isShowing() || ! entry.component->isEnabled())
            continue;
        const auto at = found.find (entry.component);
        ASSERT_NE (at, found.end()) << entry.title;
        const auto& handler = *at->second;
        // A combo box reads out its text (the preset's name) as its title.
        const bool combo = dynamic_cast<juce::ComboBox*> (entry.component) != nullptr;
        // For the combo box the expected title is read live from the selector; other controls must
        // give the title they are listed with.
        EXPECT_EQ (handler.getTitle(), combo ? access().getPresetSelector().getText() : entry.title);
        EXPECT_EQ (handler.getDescription(), entry.description) << entry.title;
    }
    const auto& peak = *found.at (&knob (cp::lmPeak).slider);
    EXPECT_EQ (peak.getTitle(), "Stereo Mid: Low Peak");
    ASSERT_NE (peak.getValueInterface(), nullptr);
    EXPECT_EQ (peak.getValueInterface()->getCurrentValueAsString(), "4.0");
}

// The panel with an edited preset and a hovered knob, at the default size and at half of it: the
// help line appears in the display, and the box names the preset with its mark.
TEST_F (Workflow, TheHelpLineAndTheEditedMarkShowOnThePanel)
{
    ScopedHome home;
    for (const double scale : { layout::defaultScale, 0.5 * layout::defaultScale })
    {
        // Written before open(), so that the editor comes up at this scale.
        uisettings::write (*processor, uisettings::uiScale, scale);
        auto& e = open();
        click (access().barButton (bar::presetNext));
        // The edit comes after the preset is picked, since loading a preset would clear the mark
        // again.
        setPlain ("l_lm_peak", 7.5f);
        frame();
        const auto name = presetShown();
        EXPECT_TRUE (name.endsWith (" *")) << name;
        // Rendered with the edit and its mark already in place, so hovering is all that separates
        // this image from the next.
        const auto plain = render();

        moveMouseTo (knob (cp::lmPeak).slider);
        frame();
        const auto hovered = render();
        // The help line's place in the content's unscaled coordinates. getLocalArea applies the
        // content's scale, so one rectangle serves both sizes.
        const auto line = e.getLocalArea (&access().getContent(), juce::Rectangle<int> (334, 305, 1181, 14));
        int changed = 0;
        for (int y = line.getY(); y < line.getBottom(); ++y)
            for (int x = line.getX(); x < line.getRight(); ++x)
                changed += hovered.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
        // Half the scale leaves a quarter of the pixels, hence 400 and 400 / 4 = 100.
        EXPECT_GT (changed, scale > 0.5 ? 400 : 100) << scale;
        // The number is the scale in percent of the default, giving workflow-100 and workflow-50.
        keepShot (hovered, juce::String ("workflow-") + juce::String (juce::roundToInt (100.0 * scale / layout::defaultScale)));
        closeEditor();
    }
}

// The key source switch on each compressor: its own set's parameter by mouse and keyboard, the
// left's for both in Stereo, where both compressors share one key.
TEST_F (Workflow, TheKeySourceSwitchMovesItsCompressorsSourceByMouseAndKeyboard)
{
    open();
    peer();
    setPlain ("mode", 1.0f); // Dual L/R: each strip its own set
    frame();
    const std::array<const char*, 2> ids { "l_fet_key_src", "r_fet_key_src" };
    for (int t = 0; t < 2; ++t)
    {
        SCOPED_TRACE (ids[(size_t) t]);
        auto* found = access().getStrip (t).findSwitch (cp::fetKeySrc);
        ASSERT_NE (found, nullptr);
        auto& button = found->button;
        EXPECT_EQ (button.getButtonText(), "EXT KEY");
        // With two strips, 1 - t is the other one: 1 for strip 0 and 0 for strip 1. Its parameter
        // is watched to show that each switch moves only its own set.
        const auto other = ids[(size_t) (1 - t)];

        click (button);
        EXPECT_EQ (plainValue (ids[(size_t) t]), (float) keySource::external);
        EXPECT_EQ (plainValue (other), (float) keySource::internal);
        EXPECT_TRUE (button.getToggleState());
        click (button);
        EXPECT_EQ (plainValue (ids[(size_t) t]), (float) keySource::internal);

        // Return switches it as a click does (the click arrives as a message); Home goes back to
        // the default, Internal.
        button.grabKeyboardFocus();
        ASSERT_EQ (focused(), &button);
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
        pump();
        EXPECT_EQ (plainValue (ids[(size_t) t]), (float) keySource::external);
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::homeKey)));
        EXPECT_EQ (plainValue (ids[(size_t) t]), (float) keySource::internal);
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (plainValue (other), (float) keySource::internal);
    }

    // From the host's side the switch follows too.
    setPlain ("r_fet_key_src", (float) keySource::external);
    // Read without a frame() in between: the button has to follow the parameter at once.
    EXPECT_TRUE (access().getStrip (1).findSwitch (cp::fetKeySrc)->button.getToggleState());

    setPlain ("mode", 0.0f);
    // Both sets stand at Internal before the click, so External in the left set afterwards can
    // only come from the right strip's switch.
    setPlain ("r_fet_key_src", (float) keySource::internal);
    frame();
    click (access().getStrip (1).findSwitch (cp::fetKeySrc)->button);
    EXPECT_EQ (plainValue ("l_fet_key_src"), (float) keySource::external) << "Stereo: the right strip shows the left set";
    EXPECT_TRUE (access().getStrip (0).findSwitch (cp::fetKeySrc)->button.getToggleState());
}

TEST_F (Workflow, TheKeySourceSwitchIsListedWithItsHelpAndTabReachesIt)
{
    open();
    setPlain ("mode", 1.0f);
    // Titles name the set a control works on, so the panel has to take in the new mode before they
    // are read: Left in Dual, where Stereo mode says Stereo.
    frame();
    auto& button = access().getStrip (0).findSwitch (cp::fetKeySrc)->button;
    const auto* entry = access().getControls().find (&button);
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->component, &button);
    EXPECT_EQ (entry->title, "Left FET: Key Source");
    EXPECT_EQ (entry->description, juce::String (channelParamHelp[cp::fetKeySrc].description));
    // Compares addresses: the entry must refer to the very parameter the processor holds for the
    // left set, not to one with equal values.
    EXPECT_EQ (entry->parameter, &param ("l_fet_key_src"));
    EXPECT_EQ (button.getTitle(), entry->title) << "what a screen reader reads";
    setPlain ("l_fet_key_src", (float) keySource::external);
    EXPECT_TRUE (access().getControls().helpLine (&button).endsWith ("  -  External"));

    // In the reading order right under HF, and Tab from HF lands on it.
    auto& hf = access().getStrip (0).findSwitch (cp::fetHf)->button;
    EXPECT_GT (button.getExplicitFocusOrder(), hf.getExplicitFocusOrder());
    peer();
    hf.grabKeyboardFocus();
    std::vector<juce::Component*> between;
    // Stops as soon as the switch has the focus, and after 40 presses at the latest, so a broken
    // order fails at the check below and does not loop for ever.
    for (int i = 0; i < 40 && focused() != &button; ++i)
    {
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::tabKey)));
        between.push_back (focused());
    }
    EXPECT_EQ (focused(), &button);
    // The controls passed on the way may lie beside or below HF but not above it; one above would
    // mean that the walk had wrapped round the panel or jumped back.
    for (auto* c : between)
    {
        if (c != &button)
        {
            EXPECT_GE (access().getContent().getLocalArea (c, c->getLocalBounds()).getY(), hf.getY()) << c->getTitle();
        }
    }
}

} // namespace korvel::testing
