/*
 * Keeps a linear undo list with a cursor; recording cuts off what lies ahead of the cursor, and
 * stepping only moves it.
 */
#include "core/plugin/EditHistory.h"

namespace korvel
{

void EditHistory::clear() noexcept
{
    entries.clear();
    historyIndex = -1;
}

bool EditHistory::record (const HistorySnapshot& snapshot)
{
    if (historyIndex >= 0 && snapshotsMatch (snapshot, entries[(size_t) historyIndex]))
        return false;
    // With the cursor at 2 of five entries, entries 3 and 4 go.
    entries.erase (entries.begin() + (historyIndex + 1), entries.end());
    entries.push_back (snapshot);
    if (entries.size() > maxEntries)
        entries.erase (entries.begin());
    historyIndex = (int32_t) entries.size() - 1;
    return true;
}

// The pointer leads into the vector, so use it before the next record() or clear().
const HistorySnapshot* EditHistory::stepBack() noexcept
{
    if (historyIndex <= 0)
        return nullptr;
    return &entries[(size_t) --historyIndex];
}

const HistorySnapshot* EditHistory::stepForward() noexcept
{
    if (! canRedo())
        return nullptr;
    return &entries[(size_t) ++historyIndex];
}

bool EditHistory::canUndo (const HistorySnapshot& current) const noexcept
{
    // Unrecorded changes at entry 0 count as undoable, though stepBack() returns nullptr there
    // until they are recorded.
    return historyIndex >= 1 || (historyIndex == 0 && ! snapshotsMatch (current, entries[0]));
}

bool EditHistory::canRedo() const noexcept
{
    return historyIndex >= 0 && (size_t) historyIndex + 1 < entries.size();
}

} // namespace korvel
