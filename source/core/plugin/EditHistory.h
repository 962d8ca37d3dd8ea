#pragma once

#include "core/plugin/SlotValues.h"

#include <cstdint>
#include <vector>

namespace korvel
{

// The list of undo entries and the position of the one that matches the current settings.
class EditHistory
{
public:
    static constexpr size_t maxEntries = 64;

    void clear() noexcept;

    // Appends the snapshot unless it equals the current entry; drops the redo tail and the
    // oldest entry beyond the limit. Returns true when an entry was added.
    bool record (const HistorySnapshot& snapshot);

    // Moves one entry back or forward; returns the entry to apply, or nullptr at either end.
    const HistorySnapshot* stepBack() noexcept;
    const HistorySnapshot* stepForward() noexcept;

    bool canUndo (const HistorySnapshot& current) const noexcept;
    bool canRedo() const noexcept;

    int32_t index() const noexcept { return historyIndex; }
    size_t size() const noexcept { return entries.size(); }

private:
    std::vector<HistorySnapshot> entries; // oldest first
    int32_t historyIndex = -1;
};

} // namespace korvel
