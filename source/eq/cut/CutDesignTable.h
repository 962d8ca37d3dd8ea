#pragma once

// Designs of the cut ladder at every pair of switch positions, made once per sample rate so that
// a settled position change costs a copy. The pair with both cuts off is never stored.

#include "eq/design/StateSpaceDesign.h"
#include "eq/design/StateSpaceDesigner.h"

#include <array>
#include <memory>
#include <vector>

namespace korvel
{

class CutDesignTable
{
public:
    struct Entry
    {
        StateSpaceDesign<8> design;
        bool valid = false;
        int gridSize = 0;
        std::array<CutDesigner::Complex, CutDesigner::maxGrid> targets {}; // seeds later warm designs
    };

    // Empty until filled: every find() then misses.
    CutDesignTable() = default;

    // The empty table, for sections not yet prepared.
    static const CutDesignTable& none() noexcept;

    // Cold designs of all stored pairs with the given designer (already set to the sample rate).
    void fill (CutDesigner& designer);

    // The entry at integral positions, or nullptr when the positions are fractional, out of range,
    // or their design failed.
    const Entry* find (double low, double high) const noexcept;

    static bool isStored (int low, int high) noexcept;

private:
    static size_t slot (int low, int high) noexcept { return (size_t) (11 * low + high); }

    std::vector<Entry> entries;
};

// One table per sample rate for every filter section in the process, built by whichever section
// is prepared first at that rate: the table depends on the rate alone, and each section holding
// its own copy cost 170 kB. Locks and may design: call off the audio thread.
std::shared_ptr<const CutDesignTable> sharedCutDesignTable (double sampleRate);

} // namespace korvel
