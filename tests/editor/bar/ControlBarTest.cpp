/*
 * Drives a real editor with simulated clicks and checks what comes back. A test usually sets
 * parameters, calls open(), clicks a button reached through access(), then reads the parameters,
 * the properties in state() and the buttons. Parameter values change within the click, but the
 * mode, solo, listen and slot lights and the enabled state of undo and redo are refreshed by
 * frame(). So a frame() stands between an edit and a click on undo, as a button still disabled
 * ignores the click. Tests that write presets create a ScopedHome before they open the editor.
 */
#include "EditorFixture.h"
#include "MouseHelpers.h"

#include "core/parameters/ParameterTable.h"
#include "editor/bar/ScaleMenu.h"
#include "editor/frame/QuestionBox.h"
#include "editor/look/Palette.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFolder.h"
#include "presets/PresetLoading.h"

#include <cstdlib>

// The bar and strip buttons clicked as a user clicks them: the parameters they move, the edit
// history they leave, and the states they show on the next frame.
namespace korvel::testing
{
namespace
{
// GoogleTest builds a new fixture object for each TEST_F, so no test can rely on members set by an
// earlier one.
struct ControlBar : EditorFixture
{
    // Rounds because plain values are floats: 1.9999 compares as 2. A value less than half a step
    // off its index therefore goes unnoticed here.
    int choice (const juce::String& id) { return juce::roundToInt (plainValue (id)); }

    // The 0 to 1 value the host sees, which lets two parameters be compared without knowing their
    // range.
    float normalised (const juce::String& id) { return param (id).getValue(); }

    // Solo buttons lit on a strip, as a string of 0 / 1 in button order (cuts, LOW, MID, FET, HIGH).
    std::string litSolos (int strip)
    {
        std::string lit;
        // Appending in container order makes character i the state of solos[i], so "01001" means
        // solos[1] and solos[4] are lit.
        for (auto& b : access().getStrip (strip).solos)
            lit += b.getToggleState() ? '1' : '0';
        return lit;
    }
};

} // namespace

TEST_F (ControlBar, DualFromStereoCopiesTheFirstSetAndUndoesInOneStep)
{
    // Only the l_ set is changed, so the r_ set has something to receive. The last check, that
    // undo ends up disabled, also relies on these calls leaving no undo step.
    setPlain ("l_lf_boost", 4.0f);
    setPlain ("l_low_cut", 2.0f);
    setPlain ("l_in_shelf", 0.0f);
    setPlain ("l_fet_mix", 40.0f);
    open();

    click (access().barButton (bar::dual));
    EXPECT_EQ (choice ("mode"), 1);
    // Walks the whole table, so a parameter added to channelParamSpecs is covered without a change
    // here.
    for (const auto& definition : channelParamSpecs)
        EXPECT_NEAR (normalised (juce::String ("r_") + definition.id), normalised (juce::String ("l_") + definition.id), 1e-7f)
            << definition.id;

    frame();
    EXPECT_TRUE (access().barButton (bar::dual).getToggleState());
    EXPECT_FALSE (access().barButton (bar::stereo).getToggleState());
    // In Dual the second strip shows the r_ set, so a knob at 4 means the copied value has reached
    // the display too.
    EXPECT_NEAR (access().getStrip (1).findKnob (cp::lfBoost)->slider.getValue(), 4.0, 1e-6);

    // The current mode again records nothing, so one undo still returns to Stereo.
    click (access().barButton (bar::dual));
    frame();
    // Stops here if undo is disabled, since the click would then do nothing and the checks after
    // it would mislead.
    ASSERT_TRUE (access().barButton (bar::undo).isEnabled());
    click (access().barButton (bar::undo));
    // The mode and the copied set go back together: r_lf_boost returns to 0, while l_lf_boost
    // keeps the 4 it had before the click.
    EXPECT_EQ (choice ("mode"), 0);
    EXPECT_EQ (plainValue ("r_lf_boost"), 0.0f);
    EXPECT_EQ (plainValue ("l_lf_boost"), 4.0f);
    frame();
    EXPECT_TRUE (access().barButton (bar::stereo).getToggleState());
    EXPECT_FALSE (access().barButton (bar::undo).isEnabled());
}

TEST_F (ControlBar, LinkRemembersTheUnlinkedMode)
{
    // Mode 2 differs from 1, the mode used when nothing is remembered, so getting 2 back shows
    // that it really was stored.
    setPlain ("mode", 2.0f);
    open();
    EXPECT_FALSE (access().barButton (bar::link).getToggleState());

    click (access().barButton (bar::link));
    EXPECT_EQ (choice ("mode"), 0);
    // The mode being left is stored at the moment of linking, and the next click on LINK reads it.
    EXPECT_EQ ((int) state().getProperty (uisettings::unlinkMode), 2);
    frame();
    EXPECT_TRUE (access().barButton (bar::link).getToggleState());

    click (access().barButton (bar::link));
    EXPECT_EQ (choice ("mode"), 2);
    frame();
    EXPECT_FALSE (access().barButton (bar::link).getToggleState());

    // With nothing remembered, or something out of range, LINK unlinks to Dual.
    for (const juce::var& remembered : { juce::var(), juce::var (7) })
    {
        // Each pass starts linked, so that the click is an unlinking one.
        setPlain ("mode", 0.0f);
        // A copied juce::ValueTree refers to the same node, so removing the property through this
        // local handle changes the shared state.
        auto tree = state();
        // The clicks above left 2 stored; without the removal the first pass would unlink to 2
        // instead of 1.
        tree.removeProperty (uisettings::unlinkMode, nullptr);
        if (! remembered.isVoid())
            uisettings::write (*processor, uisettings::unlinkMode, remembered);
        frame();
        click (access().barButton (bar::link));
        // With the property absent the click gives mode 1; with 7 stored it gives mode 2.
        EXPECT_EQ (choice ("mode"), remembered.isVoid() ? 1 : 2) << remembered.toString();
    }
}

TEST_F (ControlBar, DbRangeButtonCycles)
{
    open();
    ASSERT_EQ (access().getDbRange(), 24.0);
    // From 24 the clicks go to 36, wrap to 12 and come back to 24; the fourth entry shows that the
    // cycle repeats. Range, stored setting and button text all change within the click, with no
    // frame between.
    for (double expected : { 36.0, 12.0, 24.0, 36.0 })
    {
        click (access().barButton (bar::dbRange));
        EXPECT_EQ (access().getDbRange(), expected);
        EXPECT_EQ ((double) state().getProperty (uisettings::dbRange), expected);
        EXPECT_TRUE (access().barButton (bar::dbRange).getButtonText().endsWith (juce::String ((int) expected) + " dB"));
    }
}

TEST_F (ControlBar, SoloButtonsLightForTheirValueAndSoloTwoLightsBothShelves)
{
    open();
    struct Case
    {
        float solo;
        const char* lit;
    };
    // The values do not follow the button order: 1 is the cuts, 2 both shelves, 3 MID, 4 FET, then
    // 5 LOW alone and 6 HIGH alone. Both strips are compared with the same string because they
    // show one shared parameter.
    for (auto c : { Case { 0, "00000" }, Case { 1, "10000" }, Case { 2, "01001" }, Case { 3, "00100" },
                    Case { 4, "00010" }, Case { 5, "01000" }, Case { 6, "00001" } })
    {
        setPlain ("solo", c.solo);
        frame();
        EXPECT_EQ (litSolos (0), c.lit) << c.solo;
        EXPECT_EQ (litSolos (1), c.lit) << c.solo;
    }

    // The lit LOW "S" under solo 2 takes over with its own value; clicking it again clears it.
    setPlain ("solo", 2.0f);
    frame();
    // The click goes by the button's own value, not by its light. LOW stands for 5, so at 2 it
    // sets 5, and only at 5 does a click clear to 0.
    click (access().getStrip (0).solos[1]);
    EXPECT_EQ (choice ("solo"), 5);
    frame();
    EXPECT_EQ (litSolos (1), "01000");
    // The other strip's button clears what the first strip's button set, as both act on the same
    // parameter.
    click (access().getStrip (1).solos[1]);
    EXPECT_EQ (choice ("solo"), 0);
    click (access().getStrip (1).solos[3]);
    EXPECT_EQ (choice ("solo"), 4);
}

TEST_F (ControlBar, ListenButtonsToggleTheirValue)
{
    open();
    auto& mid = access().barButton (bar::listenMid);
    auto& side = access().barButton (bar::listenSide);
    click (mid);
    EXPECT_EQ (choice ("listen"), 1);
    frame();
    EXPECT_TRUE (mid.getToggleState());
    EXPECT_FALSE (side.getToggleState());
    // Both buttons write one parameter, 1 for MID and 2 for SIDE, so the second click replaces the
    // first and the two can't be lit together.
    click (side);
    EXPECT_EQ (choice ("listen"), 2);
    frame();
    EXPECT_FALSE (mid.getToggleState());
    EXPECT_TRUE (side.getToggleState());
    click (side);
    EXPECT_EQ (choice ("listen"), 0);
    // This frame also refreshes the undo button; without it the last check would read a state from
    // before this click.
    frame();
    EXPECT_FALSE (side.getToggleState());
    // Monitoring is not an edit.
    EXPECT_FALSE (access().barButton (bar::undo).isEnabled());
}

TEST_F (ControlBar, KeyOfEitherStripInStereoEditsTheFirstSet)
{
    open();
    // Holds the channel whose key is being edited, or -1 when KEY is off. It is checked beside the
    // editor's own index because the two have to move together.
    auto& source = processor->getMeters().analyzerSource;

    // In Stereo both strips stand for the first set, so KEY on the second strip gives channel 0
    // and lights both buttons.
    click (access().getStrip (1).key);
    EXPECT_EQ (access().getKeyEditChannel(), 0);
    EXPECT_EQ (source.load(), 0);
    EXPECT_EQ (access().getSelectedChannel(), 0);
    EXPECT_TRUE (access().getStrip (0).key.getToggleState());
    EXPECT_TRUE (access().getStrip (1).key.getToggleState());

    // A click on the other strip's KEY switches the mode off, since both buttons mean channel 0
    // here.
    click (access().getStrip (0).key);
    EXPECT_EQ (access().getKeyEditChannel(), -1);
    EXPECT_EQ (source.load(), -1);
    EXPECT_FALSE (access().getStrip (0).key.getToggleState());
    EXPECT_FALSE (access().getStrip (1).key.getToggleState());
}

TEST_F (ControlBar, KeyModeFollowsTheSelectedChannelOutsideStereo)
{
    // Mode 1 gives each strip its own set, so the KEY buttons now mean different channels.
    setPlain ("mode", 1.0f);
    open();
    auto& source = processor->getMeters().analyzerSource;

    // One click both selects channel 1 and starts editing its key.
    click (access().getStrip (1).key);
    EXPECT_EQ (access().getKeyEditChannel(), 1);
    EXPECT_EQ (access().getSelectedChannel(), 1);
    EXPECT_EQ (source.load(), 1);
    EXPECT_FALSE (access().getStrip (0).key.getToggleState());
    EXPECT_TRUE (access().getStrip (1).key.getToggleState());
    EXPECT_TRUE (access().barButton (bar::right).getToggleState());

    click (access().barButton (bar::dots)); // the channel buttons show in the dots view
    ASSERT_TRUE (access().barButton (bar::left).isVisible());
    // Choosing a channel moves KEY mode from 1 to 0 rather than ending it, which would give -1.
    click (access().barButton (bar::left));
    EXPECT_EQ (access().getSelectedChannel(), 0);
    EXPECT_EQ (access().getKeyEditChannel(), 0);
    EXPECT_EQ (source.load(), 0);
    EXPECT_TRUE (access().getStrip (0).key.getToggleState());
    EXPECT_FALSE (access().getStrip (1).key.getToggleState());
    EXPECT_TRUE (access().barButton (bar::left).getToggleState());
    EXPECT_FALSE (access().barButton (bar::right).getToggleState());

    // Back in Stereo the first set is selected, and KEY mode goes with it.
    click (access().barButton (bar::right));
    // RIGHT has just moved both indexes to 1, so the zeros below can only come from the return to
    // Stereo.
    click (access().barButton (bar::link));
    frame();
    EXPECT_EQ (access().getSelectedChannel(), 0);
    EXPECT_EQ (access().getKeyEditChannel(), 0);
    EXPECT_EQ (source.load(), 0);
    // The second strip's KEY lights although the channel is 0, because in Stereo both strips show
    // the first set.
    EXPECT_TRUE (access().getStrip (1).key.getToggleState());
}

TEST_F (ControlBar, ChannelButtonsShowOnlyInTheDotsViewOutsideStereo)
{
    open();
    auto& left = access().barButton (bar::left);
    struct Case
    {
        float mode;
        bool dots;
        bool visible;
        const char* text;
    };
    // Each half of the condition fails once by itself: Stereo with dots, then Dual without dots.
    // The last case keeps the buttons visible and changes only their names.
    for (auto c : { Case { 0, true, false, "LEFT" }, Case { 1, false, false, "LEFT" }, Case { 1, true, true, "LEFT" },
                    Case { 2, true, true, "MID" } })
    {
        setPlain ("mode", c.mode);
        // The button is a toggle, so it is clicked only when the view differs from the wanted one.
        // Between the last two cases, both with dots, no click is made.
        if (c.dots != access().isDotsView())
            click (access().barButton (bar::dots));
        frame();
        EXPECT_EQ (access().isDotsView(), c.dots);
        EXPECT_EQ ((bool) state().getProperty (uisettings::dots), c.dots);
        EXPECT_EQ (left.isVisible(), c.visible) << c.mode << c.dots;
        EXPECT_EQ (access().barButton (bar::right).isVisible(), c.visible);
        EXPECT_EQ (left.getButtonText(), c.text);
    }
    // The last case left mode 2 and the dots view in place, so these texts belong to that mode.
    EXPECT_EQ (access().barButton (bar::right).getButtonText(), "SIDE");
    EXPECT_EQ (access().getStrip (1).copyTo.getButtonText(), "COPY TO MID");
}

TEST_F (ControlBar, CopyToCopiesTheStripsSetAsOneStep)
{
    setPlain ("mode", 1.0f);
    setPlain ("r_lf_boost", 6.0f);
    const float dip = plainValue ("l_dip_freq");
    // Picks a value that differs from the left one whatever that is: 0 if the left is above 0,
    // otherwise 1. With equal values the copy would have nothing to show.
    setPlain ("r_dip_freq", dip > 0.0f ? 0.0f : 1.0f);
    open();
    auto& copyTo = access().getStrip (1).copyTo;
    ASSERT_TRUE (copyTo.isVisible());
    EXPECT_EQ (copyTo.getButtonText(), "COPY TO LEFT");

    click (copyTo);
    EXPECT_EQ (plainValue ("l_lf_boost"), 6.0f);
    EXPECT_EQ (plainValue ("l_dip_freq"), plainValue ("r_dip_freq"));
    // Enables the undo button after the copy, so that the next click works.
    frame();
    click (access().barButton (bar::undo));
    // Two parameters return with a single undo while the source set keeps its 6, so the copy was
    // one step that wrote only to the other side.
    EXPECT_EQ (plainValue ("l_lf_boost"), 0.0f);
    EXPECT_EQ (plainValue ("r_lf_boost"), 6.0f);
    EXPECT_EQ (plainValue ("l_dip_freq"), dip);
}

TEST_F (ControlBar, SlotAndHistoryButtonsFollowTheProcessorEachFrame)
{
    open();
    auto& a = access().barButton (bar::slotA);
    auto& b = access().barButton (bar::slotB);
    EXPECT_TRUE (a.getToggleState());
    EXPECT_FALSE (b.getToggleState());
    EXPECT_FALSE (access().barButton (bar::undo).isEnabled());
    EXPECT_FALSE (access().barButton (bar::redo).isEnabled());

    // Keep a setting in A, then copy it to B: A and B are equal, as one step.
    drag (access().getStrip (0).findKnob (cp::lfBoost)->slider, { 0.0f, -96.0f });
    pump();
    const float boost = plainValue ("l_lf_boost");
    // The boost has to be clearly away from the default 0, because the checks below tell A from B
    // by this value.
    ASSERT_GT (boost, 3.0f);
    click (access().barButton (bar::copySlot));
    // The history now holds three steps: the drag, the copy and the switch to B.
    click (b);
    EXPECT_EQ (processor->getSlotIndex(), 1);
    EXPECT_EQ (plainValue ("l_lf_boost"), boost);
    EXPECT_FALSE (b.getToggleState()); // until the next frame
    frame();
    EXPECT_TRUE (b.getToggleState());
    EXPECT_FALSE (a.getToggleState());
    EXPECT_TRUE (access().barButton (bar::undo).isEnabled());
    EXPECT_FALSE (access().barButton (bar::redo).isEnabled());

    click (access().barButton (bar::undo)); // back to A
    frame();
    EXPECT_TRUE (a.getToggleState());
    EXPECT_TRUE (access().barButton (bar::redo).isEnabled());
    click (access().barButton (bar::undo)); // before the copy: B held the defaults
    // With the copy undone, B is back at 0. Switching to it is a new step, which discards the two
    // undone ones, so redo is disabled after the next frame.
    click (b);
    EXPECT_EQ (plainValue ("l_lf_boost"), 0.0f);
    frame();
    EXPECT_FALSE (access().barButton (bar::redo).isEnabled());
    click (a);
    // Undo is still enabled from the last frame, so this works at once and returns to B. Redo was
    // disabled at that frame, so the next click is ignored and the value stays at B's 0.
    click (access().barButton (bar::undo));
    click (access().barButton (bar::redo)); // still disabled: the buttons follow the history per frame
    EXPECT_EQ (plainValue ("l_lf_boost"), 0.0f);
    frame();
    // After a frame redo is enabled, and it repeats the switch to A, where the dragged boost was
    // kept.
    click (access().barButton (bar::redo));
    frame();
    EXPECT_TRUE (a.getToggleState());
    EXPECT_EQ (plainValue ("l_lf_boost"), boost);
}

TEST_F (ControlBar, StepsAndAnalyzerButtonsStoreTheirSetting)
{
    open();
    click (access().barButton (bar::steps));
    EXPECT_TRUE ((bool) state().getProperty (uisettings::steps));
    EXPECT_EQ (access().getStrip (1).findKnob (cp::hmPeak)->slider.getInterval(), 0.5);
    click (access().barButton (bar::steps));
    EXPECT_FALSE ((bool) state().getProperty (uisettings::steps));
    // An interval of 0 makes a JUCE slider continuous, so this is the state without steps.
    EXPECT_EQ (access().getStrip (1).findKnob (cp::hmPeak)->slider.getInterval(), 0.0);

    // The button toggles, so a single click switches the analyzer off only if it starts switched
    // on.
    ASSERT_TRUE (processor->getMeters().analyzerEnabled.load());
    click (access().barButton (bar::analyzer));
    EXPECT_FALSE ((bool) state().getProperty (uisettings::analyzer));
    EXPECT_FALSE (processor->getMeters().analyzerEnabled.load());
}

TEST_F (ControlBar, ScaleMenuTicksTheCurrentSizeAndSetsTheChosenOne)
{
    // Builds the menu for a scale and returns the ids of its ticked items, checking each item's
    // text on the way.
    auto ticked = [] (double scale) {
        std::vector<int> ids;
        const auto menu = scalemenu::build (scale);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            // Item ids start at 1, as JUCE keeps 0 for a dismissed menu, so id 1 is percents[0].
            EXPECT_EQ (it.getItem().text, juce::String (scalemenu::percents[(size_t) it.getItem().itemID - 1]) + " %");
            if (it.getItem().isTicked)
                ids.push_back (it.getItem().itemID);
        }
        return ids;
    };
    EXPECT_EQ (ticked (0.7), std::vector<int> { 3 });
    EXPECT_EQ (ticked (0.7 * 1.26), std::vector<int> { 4 });
    // A scale of 0.77 lies between items 3 and 4 and ticks nothing, rather than the nearest entry.
    EXPECT_TRUE (ticked (0.7 * 1.1).empty());

    auto& e = open();
    struct Case
    {
        int item;
        double scale;
        int width;
    };
    // The widths are the 1880 unit design width times the scale: 1880 x 0.35 = 658, x 1.4 = 2632
    // and x 0.7 = 1316.
    for (auto c : { Case { 1, 0.35, 658 }, Case { 6, 1.4, 2632 }, Case { 3, 0.7, 1316 } })
    {
        access().chooseScale (c.item);
        EXPECT_NEAR (access().getScale(), c.scale, 1e-12);
        EXPECT_NEAR ((double) state().getProperty (uisettings::uiScale), c.scale, 1e-12);
        EXPECT_EQ (e.getWidth(), c.width);
    }

    // A dismissed menu answers 0, which changes nothing.
    access().chooseScale (6);
    // Item 6 was chosen just before, so falling back to another size would show as a width other
    // than 2632.
    access().chooseScale (0);
    EXPECT_EQ (e.getWidth(), 2632);
    EXPECT_NEAR ((double) state().getProperty (uisettings::uiScale), 1.4, 1e-12);
}

TEST_F (ControlBar, SelectingAFactoryPresetLoadsItAsOneUndoStep)
{
    open();
    const auto before = processor->captureSlotValues();
    auto& selector = access().getPresetSelector();
    const int itemId = 2; // the first preset after "Default"
    // Item ids count from 1 and the preset list from 0, so id 2 is entry 1.
    const auto name = juce::String (factoryPresets()[1].name);
    ASSERT_EQ (selector.getItemText (selector.indexOfItemId (itemId)), name);

    // The synchronous notification runs the selector's handler inside this call, so the loaded
    // values can be read on the next lines.
    selector.setSelectedId (itemId, juce::sendNotificationSync);
    EXPECT_EQ (state().getProperty (uisettings::preset).toString(), name);
    EXPECT_EQ (selector.getText(), name);
    const auto loaded = processor->captureSlotValues();
    int changed = 0;
    for (size_t i = 0; i < before.values.size(); ++i)
        changed += std::abs (loaded.values[i] - before.values[i]) > 1e-5f ? 1 : 0;
    // A preset equal to the starting values would make the undo check below pass without proving
    // anything.
    ASSERT_GT (changed, 0);

    frame();
    click (access().barButton (bar::undo));
    const auto undone = processor->captureSlotValues();
    for (size_t i = 0; i < before.values.size(); ++i)
        EXPECT_NEAR (undone.values[i], before.values[i], 1e-5f) << i;
    frame();
    // The preset's name is undone along with its values.
    EXPECT_EQ (selector.getText(), "Default");
    EXPECT_FALSE (access().barButton (bar::undo).isEnabled());

    // A text that names no item selects nothing and loads nothing.
    selector.setText ("Nothing by this name", juce::sendNotificationSync);
    EXPECT_EQ (selector.getSelectedId(), 0);
    // Asks the processor itself, so no frame is needed as it would be for the button.
    EXPECT_FALSE (processor->canUndo());
}

TEST_F (ControlBar, SavingTheChosenFileWritesItAndListsIt)
{
    // Has to exist before the editor opens and the folder is looked up, so that both see the
    // temporary home.
    ScopedHome home;
    open();
    const auto folder = presetFolder();
    // Stops the test before it writes anything if the preset folder lies outside the temporary
    // home.
    ASSERT_TRUE (folder.isAChildOf (home.folder));
    setPlain ("l_fet_ratio", 2.0f);

    // What the save dialog answers: a name without extension in the preset folder.
    folder.createDirectory();
    ASSERT_TRUE (access().savePresetTo (folder.getChildFile ("Vocals 2")));
    const auto written = folder.getChildFile ("Vocals 2.xml");
    EXPECT_TRUE (written.existsAsFile());
    EXPECT_TRUE (written.loadFileAsString().contains ("l_fet_ratio"));
    EXPECT_EQ (state().getProperty (uisettings::preset).toString(), "Vocals 2");

    auto& selector = access().getPresetSelector();
    ASSERT_EQ (access().getPresetMenu().getUserFiles().size(), 1u);
    EXPECT_EQ (access().getPresetMenu().getUserFiles()[0], written);
    // The first user file has id 1000, well apart from the factory presets, which count up from 1.
    EXPECT_EQ (selector.getSelectedId(), 1000);
    EXPECT_EQ (selector.getText(), "Vocals 2");

    // A cancelled dialog and an unwritable target change nothing.
    EXPECT_FALSE (access().savePresetTo ({}));
    // The parent folders don't exist, so the file can't be created and the call returns false.
    EXPECT_FALSE (access().savePresetTo (home.folder.getChildFile ("missing").getChildFile ("deeper").getChildFile ("X")));
    EXPECT_EQ (state().getProperty (uisettings::preset).toString(), "Vocals 2");
    EXPECT_EQ (access().getPresetMenu().getUserFiles().size(), 1u);
}

TEST_F (ControlBar, SavingOverAnExistingPresetAsksFirst)
{
    ScopedHome home;
    open();
    const auto folder = presetFolder();
    folder.createDirectory();
    const auto target = folder.getChildFile ("Vocals.xml");
    setPlain ("l_fet_ratio", 2.0f);
    // The target doesn't exist yet, so this save writes at once and returns true; the later ones
    // return false and leave the writing to the answer.
    ASSERT_TRUE (access().savePresetTo (folder.getChildFile ("Vocals")));
    const auto first = target.loadFileAsString();
    setPlain ("l_fet_ratio", 3.0f);
    setPlain ("l_lf_boost", 4.0f);

    // A failed ASSERT inside the lambda leaves only the lambda, not the test, so the checks after
    // a call to answer still run.
    auto answer = [&] (bool replace) {
        auto* question = dynamic_cast<QuestionBox*> (juce::Component::getCurrentlyModalComponent());
        ASSERT_NE (question, nullptr);
        EXPECT_EQ (question->getMessage(), "A preset named Vocals exists. Replace it?");
        EXPECT_EQ (question->getParentComponent(), editor.get());
        keepShot (render(), "preset-replace-question");
        click (replace ? question->yesButton : question->noButton);
        pump();
    };

    // Cancel writes nothing and keeps the preset's name.
    EXPECT_FALSE (access().savePresetTo (folder.getChildFile ("Vocals")));
    // The file is compared while the question is still open as well, so nothing is written ahead
    // of the answer.
    EXPECT_EQ (target.loadFileAsString(), first);
    answer (false);
    EXPECT_EQ (target.loadFileAsString(), first);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // Replace writes the current settings, also when the answer named the extension.
    EXPECT_FALSE (access().savePresetTo (target));
    answer (true);
    EXPECT_NE (target.loadFileAsString(), first);
    EXPECT_TRUE (target.loadFileAsString().contains ("l_lf_boost"));
    EXPECT_EQ (state().getProperty (uisettings::preset).toString(), "Vocals");
    // Still one entry: replacing adds no second one, and a target that already ends in .xml leads
    // to the same file.
    EXPECT_EQ (access().getPresetMenu().getUserFiles().size(), 1u);

    // A question still open when the window closes answers into nothing.
    EXPECT_FALSE (access().savePresetTo (target));
    const auto second = target.loadFileAsString();
    // Closes the editor, the question's parent, with no answer given. The pump after it lets any
    // late callback run, so a write from it would show in the file comparison.
    closeEditor();
    pump();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (target.loadFileAsString(), second);
}

TEST_F (ControlBar, APresetThatFailsToLoadLeavesTheLoadedNameShown)
{
    ScopedHome home;
    const auto folder = presetFolder();
    folder.createDirectory();
    // Written before the editor opens, so that the selector already lists it.
    ASSERT_TRUE (folder.getChildFile ("Broken.xml").replaceWithText ("not a preset"));
    open();
    auto& selector = access().getPresetSelector();
    // User presets come after the factory ones and this is the only one, so it is the last item;
    // the next line confirms it by name.
    const int broken = selector.getItemId (selector.getNumItems() - 1);
    ASSERT_EQ (selector.getItemText (selector.indexOfItemId (broken)), "Broken");

    selector.setSelectedId (broken, juce::sendNotificationSync);
    EXPECT_EQ (selector.getText(), "Default");
    EXPECT_EQ (currentPresetName (*processor), "Default");
}

TEST_F (ControlBar, MetersAndStatusLinesArePaintedOverThePanel)
{
    setPlain ("match", 0.0f);
    auto& e = open();
    const float s = (float) e.getWidth() / 1880.0f;
    // Turns design units into pixels: at a width of 1316 the factor is 0.7, and x 1623 falls in
    // pixel column 1136.
    auto pixel = [&] (const juce::Image& shot, float x, float y) { return shot.getPixelAt ((int) std::floor (x * s), (int) std::floor (y * s)); };

    const auto quiet = render();
    // Full scale on the first input and 9 dB on the second gain reduction meter, one of each pair,
    // so the other input bar can show that nothing spills over.
    processor->getMeters().inputPeak[0].raise (1.0f);
    processor->getMeters().gainReductionDb[1].store (-9.0f);
    frame();
    const auto loud = render();
    EXPECT_EQ (pixel (quiet, 1623.0f, 150.0f), juce::Colour (palette::meterTrack));
    EXPECT_EQ (pixel (loud, 1623.0f, 150.0f), palette::meterHigh);
    // Gain reduction hangs down from the top of its meter, and 9 dB reaches past y 230.
    EXPECT_EQ (pixel (loud, 1711.0f, 230.0f), palette::meterHigh);
    EXPECT_EQ (pixel (loud, 1641.0f, 150.0f), juce::Colour (palette::meterTrack));

    // With MATCH off only the latency line shows.
    const auto latency = "LATENCY " + juce::String (processor->getLatencySamples()) + " smp";
    EXPECT_EQ (access().getStatusText().getText(), latency + "\n");
    // Counts bright samples in steps of half a design unit. One pixel can be counted several
    // times, so the counts only make sense compared with each other over the same box.
    auto paleIn = [&] (const juce::Image& shot, juce::Rectangle<float> box) {
        int n = 0;
        for (float y = box.getY(); y < box.getBottom(); y += 0.5f)
            for (float x = box.getX(); x < box.getRight(); x += 0.5f)
                n += pixel (shot, x, y).getBrightness() > 0.6f ? 1 : 0;
        return n;
    };
    const juce::Rectangle<float> latencyLine { 1430.0f, 1001.0f, 372.0f, 13.0f }, matchLine { 1430.0f, 1015.0f, 372.0f, 13.0f };
    EXPECT_GT (paleIn (loud, latencyLine), 0);
    // Compared with the quiet picture rather than with 0, so bright pixels of the panel itself
    // don't matter.
    EXPECT_EQ (paleIn (loud, matchLine), paleIn (quiet, matchLine));

    click (access().getGlobalSwitch (1).button); // MATCH
    pump();
    frame();
    EXPECT_EQ (access().getStatusText().getText(), latency + "\nMATCH learning...");
    // The picture taken with MATCH off is the baseline, so the extra bright samples come from the
    // new line of text.
    EXPECT_GT (paleIn (render(), matchLine), paleIn (loud, matchLine));
}

} // namespace korvel::testing
