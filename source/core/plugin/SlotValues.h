#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace korvel
{

// One A/B slot: the normalised value of every snapshot parameter plus its preset name.
struct SlotValues
{
    std::vector<float> values;
    juce::String preset;
};

// Values within 1e-5 count as equal, so float round trips do not create history entries.
inline bool slotsMatch (const SlotValues& a, const SlotValues& b) noexcept
{
    if (a.values.size() != b.values.size() || a.preset != b.preset)
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (! (std::abs (a.values[i] - b.values[i]) <= 1.0e-5f)) // NaN never matches
            return false;
    return true;
}

// One undo entry: the live slot, the stored slot and which of A (0) or B (1) is live.
struct HistorySnapshot
{
    SlotValues live;
    SlotValues stored;
    int32_t slotIndex = 0;
};

inline bool snapshotsMatch (const HistorySnapshot& a, const HistorySnapshot& b) noexcept
{
    return a.slotIndex == b.slotIndex && slotsMatch (a.live, b.live) && slotsMatch (a.stored, b.stored);
}

} // namespace korvel
