/*
 * Records and restores snapshots of the settings for undo and redo: the live parameter values with
 * their preset name, the other slot and the slot index. The beginning of a gesture records the
 * settings before the edit, and its end schedules an asynchronous update, which undo and redo
 * bring forward through flushGesture. A state load only raises a flag; the history is emptied at
 * the next recording or redo.
 */
#include "core/plugin/KorvelProcessor.h"
#include "core/plugin/ParameterWrite.h"
#include "core/plugin/StateFormat.h"

#include <algorithm>

namespace korvel
{

HistorySnapshot KorvelProcessor::currentSnapshot() const
{
    HistorySnapshot snapshot;
    // Captured before abLock is taken, since this takes the preset name's lock and the two need
    // not be held together.
    snapshot.live = captureSlotValues();
    const juce::ScopedLock lock (abLock);
    snapshot.stored = otherSlot;
    snapshot.slotIndex = slotIndex.load();
    return snapshot;
}

void KorvelProcessor::clearHistoryAfterStateLoad()
{
    if (historyResetPending.exchange (false))
    {
        editHistory.clear();
        gesturePending = false;
    }
}

void KorvelProcessor::recordSnapshot()
{
    clearHistoryAfterStateLoad();
    editHistory.record (currentSnapshot());
}

void KorvelProcessor::applySnapshot (const HistorySnapshot& snapshot)
{
    // moveParameter sends gestures, which isHistoryParameter refuses while this flag is set, so
    // restoring a snapshot isn't recorded as a new edit. The former value is put back afterwards
    // in case a caller had already set it.
    const bool wasSuppressed = suppressHistory;
    suppressHistory = true;
    for (size_t i = 0; i < snapshotParams.size() && i < snapshot.live.values.size(); ++i)
        moveParameter (*snapshotParams[i], snapshot.live.values[i], AsGesture::yes);
    setStateProperty (stateformat::presetAttribute, snapshot.live.preset);
    suppressHistory = wasSuppressed;

    {
        const juce::ScopedLock lock (abLock);
        otherSlot = snapshot.stored;
        slotIndex.store (snapshot.slotIndex);
    }
    ++historyVersion;
}

void KorvelProcessor::flushGesture()
{
    if (later.isUpdatePending())
    {
        later.cancelPendingUpdate();
        gesturePending = false;
        recordSnapshot();
    }
}

void KorvelProcessor::undo()
{
    flushGesture();
    // Recording the present settings first gives redo something to return to.
    recordSnapshot();
    if (const auto* entry = editHistory.stepBack())
        applySnapshot (HistorySnapshot (*entry));
}

void KorvelProcessor::redo()
{
    flushGesture();
    clearHistoryAfterStateLoad();
    if (const auto* entry = editHistory.stepForward())
        applySnapshot (HistorySnapshot (*entry));
}

bool KorvelProcessor::canUndo() const
{
    // Until the pending reset runs, the history still holds entries from before the state load, so
    // none are offered.
    return ! historyResetPending.load() && editHistory.canUndo (currentSnapshot());
}

bool KorvelProcessor::canRedo() const
{
    return ! historyResetPending.load() && editHistory.canRedo();
}

bool KorvelProcessor::isHistoryParameter (int parameterIndex) const
{
    // The thread first: the flags belong to the message thread, and a host may begin a gesture
    // from any thread.
    if (! juce::MessageManager::existsAndIsCurrentThread() || suppressHistory)
        return false;
    const auto& all = getParameters();
    if (parameterIndex < 0 || parameterIndex >= all.size())
        return false;
    const auto* p = all[parameterIndex];
    return std::find (snapshotParams.begin(), snapshotParams.end(), p) != snapshotParams.end();
}

void KorvelProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // A gesture that begins while another is pending joins its step, so two knobs moved together
    // share one snapshot.
    if (! isHistoryParameter (parameterIndex) || gesturePending)
        return;
    flushGesture();
    // Recorded before the flag is set: a pending state load may clear the flag while recording.
    recordSnapshot();
    gesturePending = true;
}

void KorvelProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (isHistoryParameter (parameterIndex))
        later.triggerAsyncUpdate();
}

} // namespace korvel
