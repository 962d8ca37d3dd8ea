/*
 * Checks the processor's undo history by moving parameters as an editor does: a gesture begins,
 * values move, the gesture ends, and the message loop then delivers the snapshot that closes it.
 * Each test starts with a fresh processor and reads real parameter values back after stepping
 * through the entries. The first recorded gesture also keeps the settings from before it, so a
 * single edit can be undone at once. Some tests hold back the message loop or change values
 * outside a gesture to see what undo does with edits not yet recorded.
 */
#include "core/plugin/KorvelProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace korvel;

namespace
{
struct History : ::testing::Test
{
    KorvelProcessor p;

    // The result is dereferenced unchecked, so the ID must be one the processor has.
    juce::RangedAudioParameter& param (const juce::String& id) { return *p.getState().getParameter (id); }
    float real (const juce::String& id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    // Takes a value in the parameter's own units. Called without begin and end it acts like host
    // automation, a change no gesture covers.
    void move (const juce::String& id, float value) { param (id).setValueNotifyingHost (param (id).convertTo0to1 (value)); }
    void begin (const juce::String& id) { param (id).beginChangeGesture(); }
    void end (const juce::String& id) { param (id).endChangeGesture(); }

    // A whole user gesture, then the message loop delivers its closing snapshot.
    void turn (const juce::String& id, float value)
    {
        begin (id);
        move (id, value);
        end (id);
        deliver();
    }

    // Runs the message loop for 20 ms so that updates posted by a closing gesture arrive; until
    // then the snapshot is still pending.
    static void deliver() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }
};
} // namespace

TEST_F (History, OneGestureUndoesAndRedoes)
{
    EXPECT_FALSE (p.canUndo());
    turn ("l_lf_boost", 3.0f);
    EXPECT_TRUE (p.canUndo());
    EXPECT_FALSE (p.canRedo());

    const int version = p.historyVersion.load();
    p.undo();
    EXPECT_EQ (real ("l_lf_boost"), 0.0f);
    EXPECT_FALSE (p.canUndo());
    EXPECT_TRUE (p.canRedo());
    EXPECT_EQ (p.historyVersion.load(), version + 1);

    p.redo();
    EXPECT_EQ (real ("l_lf_boost"), 3.0f);
    EXPECT_FALSE (p.canRedo());
    p.redo(); // at the newest entry: nothing happens
    EXPECT_EQ (real ("l_lf_boost"), 3.0f);
    // Only the undo and the first redo raised the version; the redo at the newest entry left it
    // alone.
    EXPECT_EQ (p.historyVersion.load(), version + 2);
}

TEST_F (History, GestureWithoutChangeRecordsNothingNew)
{
    turn ("l_lf_boost", 3.0f);
    turn ("l_dip", 0.0f); // touched, not moved
    // One undo goes straight back to 0. Had the untouched value made an entry of its own, this
    // step would have stopped at 3.
    p.undo();
    EXPECT_EQ (real ("l_lf_boost"), 0.0f);
}

TEST_F (History, UnrecordedChangesBecomeTheNewestEntryOnUndo)
{
    // Uncovered edits (a host's automation, a preset load) are captured by the undo itself.
    move ("l_dip", 2.0f);
    EXPECT_FALSE (p.canUndo()); // nothing recorded yet
    p.recordSnapshot();
    move ("l_dip", 5.0f);
    EXPECT_TRUE (p.canUndo()); // the current settings differ from the only entry
    // Undo first stores the current 5 as the newest entry and then steps back to 2, which is why
    // redo can return to 5.
    p.undo();
    EXPECT_EQ (real ("l_dip"), 2.0f);
    p.redo();
    EXPECT_EQ (real ("l_dip"), 5.0f);
}

TEST_F (History, KeepsTheNewest64EntriesAfter70Edits)
{
    // The defaults and 70 edits make 71 entries, and a limit of 64 leaves edits 7 to 70. From edit
    // 70 that allows 63 undos, down to 0.7.
    for (int k = 1; k <= 70; ++k)
        turn ("l_lf_boost", 0.1f * (float) k);
    // Entries: the defaults, then one per edit; the oldest seven fell off.
    for (int k = 69; k >= 7; --k)
    {
        ASSERT_TRUE (p.canUndo()) << k;
        p.undo();
        // The tolerance allows for rounding on the way to the normalised value and back.
        ASSERT_NEAR (real ("l_lf_boost"), 0.1f * (float) k, 1e-5f);
    }
    EXPECT_FALSE (p.canUndo());
    // Undo at the oldest entry changes nothing, so the value stays at 0.7.
    p.undo();
    EXPECT_NEAR (real ("l_lf_boost"), 0.7f, 1e-5f);
    for (int k = 8; k <= 70; ++k)
        p.redo();
    EXPECT_NEAR (real ("l_lf_boost"), 7.0f, 1e-5f);
    EXPECT_FALSE (p.canRedo());
}

TEST_F (History, NewEditAfterUndoDiscardsRedo)
{
    turn ("l_lf_boost", 1.0f);
    turn ("l_lf_boost", 2.0f);
    turn ("l_lf_boost", 3.0f);
    p.undo();
    EXPECT_TRUE (p.canRedo());
    // The edit is made on top of 2, so the entry with 3 is dropped and the next undo returns to 2
    // with the high boost at 0.
    turn ("l_hf_boost", 4.0f);
    EXPECT_FALSE (p.canRedo());
    p.undo();
    EXPECT_EQ (real ("l_hf_boost"), 0.0f);
    EXPECT_EQ (real ("l_lf_boost"), 2.0f);
    p.redo();
    EXPECT_EQ (real ("l_hf_boost"), 4.0f);
}

TEST_F (History, UndoWhileTheClosingSnapshotIsPending)
{
    begin ("l_dip");
    move ("l_dip", 6.0f);
    end ("l_dip"); // closing snapshot not yet delivered
    // Undo has to record the 6 itself, since the update that would have done so has not arrived
    // yet.
    p.undo();
    EXPECT_EQ (real ("l_dip"), 0.0f);
    deliver(); // the cancelled update must not record the undone state over the redo entry
    EXPECT_TRUE (p.canRedo());
    p.redo();
    EXPECT_EQ (real ("l_dip"), 6.0f);
}

TEST_F (History, OverlappingGesturesCloseIntoOneEntry)
{
    begin ("l_dip");
    // The second gesture begins before the first ends, so both moves close together and one undo
    // later takes both back.
    begin ("r_dip");
    move ("l_dip", 1.0f);
    move ("r_dip", 2.0f);
    end ("l_dip");
    end ("r_dip");
    deliver();
    // A gesture that starts before the previous one's update arrives joins it too.
    begin ("l_hm_peak");
    move ("l_hm_peak", 3.0f);
    end ("l_hm_peak");
    // No message loop ran since the last gesture ended, so the peak and the mode share an entry.
    // The first undo reverts these two and leaves the dips at 1 and 2.
    begin ("mode");
    move ("mode", 1.0f);
    end ("mode");
    deliver();

    p.undo();
    EXPECT_EQ (real ("l_hm_peak"), 0.0f);
    EXPECT_EQ (real ("mode"), 0.0f);
    EXPECT_EQ (real ("l_dip"), 1.0f);
    EXPECT_EQ (real ("r_dip"), 2.0f);
    p.undo();
    EXPECT_EQ (real ("l_dip"), 0.0f);
    EXPECT_EQ (real ("r_dip"), 0.0f);
    EXPECT_FALSE (p.canUndo());
}

TEST_F (History, MonitoringControlsAndOtherThreadsAreNotRecorded)
{
    for (const char* id : { "bypass", "match", "delta", "listen", "solo" })
        turn (id, 1.0f);
    std::thread host ([this] {
        begin ("l_dip");
        move ("l_dip", 5.0f);
        end ("l_dip");
    });
    // The thread has finished before messages are delivered, so a snapshot it had asked for would
    // have shown up by the check below.
    host.join();
    deliver();
    EXPECT_FALSE (p.canUndo());
    // The next recorded gesture starts from everything above, so undo keeps it.
    turn ("l_lf_boost", 2.0f);
    p.undo();
    EXPECT_EQ (real ("l_dip"), 5.0f);
    EXPECT_EQ (real ("bypass"), 1.0f);
    EXPECT_FALSE (p.canUndo());
}

TEST_F (History, ApplyingSnapshotsRecordsNoEntriesOfItsOwn)
{
    turn ("l_lf_boost", 1.0f);
    turn ("r_lf_boost", 2.0f);
    // Two undos lead back to the defaults, and the redo below to the first edit. Delivering
    // messages after each must not add an entry, or the redo steps would be lost.
    p.undo();
    p.undo();
    deliver();
    EXPECT_TRUE (p.canRedo());
    p.redo();
    deliver();
    EXPECT_TRUE (p.canRedo());
    // The state before the switch equals the current entry and adds no second one: the first undo
    // returns to slot 0 with 1, the next to the defaults.
    p.selectSlot (1); // before, after
    deliver();
    p.undo();
    EXPECT_EQ (p.getSlotIndex(), 0);
    EXPECT_EQ (real ("l_lf_boost"), 1.0f);
    p.undo();
    EXPECT_EQ (real ("l_lf_boost"), 0.0f);
    EXPECT_FALSE (p.canUndo());
}

TEST_F (History, UndoRestoresSlotIndexStoredSlotAndPreset)
{
    p.setStateProperty ("preset", "Warm");
    turn ("l_lm_peak", 5.0f);
    p.selectSlot (1);
    turn ("l_lm_peak", 2.0f);
    // The first undo takes back the edit made in slot 1, the second the switch itself, so slot 0
    // is current again with its value and preset.
    p.undo();
    p.undo();
    EXPECT_EQ (p.getSlotIndex(), 0);
    EXPECT_EQ (real ("l_lm_peak"), 5.0f);
    EXPECT_EQ (p.getState().state.getProperty ("preset").toString(), "Warm");
    EXPECT_EQ (p.getOtherSlot().preset, "");
    // Redoing the switch swaps the roles: the preset name moves to the stored slot and the current
    // one has none.
    p.redo();
    EXPECT_EQ (p.getSlotIndex(), 1);
    EXPECT_EQ (p.getOtherSlot().preset, "Warm");
    EXPECT_EQ (p.getState().state.getProperty ("preset").toString(), "");
}

TEST_F (History, NothingToUndoAfterAStateLoad)
{
    turn ("l_lf_boost", 1.0f);
    turn ("l_lf_boost", 2.0f);
    p.undo();
    KorvelProcessor other;
    other.getState().getParameter ("l_dip")->setValueNotifyingHost (0.8f);
    juce::MemoryBlock state;
    other.getStateInformation (state);
    // The load replaces both directions of the history, including the redo entry left by the undo
    // above.
    p.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_FALSE (p.canUndo());
    EXPECT_FALSE (p.canRedo());
    p.redo();
    p.undo();
    // This 0 comes from the loaded state, where the boost was left at its default, and neither
    // call above may change it.
    EXPECT_EQ (real ("l_lf_boost"), 0.0f);
    EXPECT_FLOAT_EQ (param ("l_dip").getValue(), 0.8f);
    // A gesture after the load starts a new history.
    turn ("l_hf_boost", 3.0f);
    // The gesture took the loaded settings as its starting point, so undo returns to them and not
    // to anything from before the load.
    p.undo();
    EXPECT_FLOAT_EQ (param ("l_dip").getValue(), 0.8f);
    EXPECT_FALSE (p.canUndo());
}
