#pragma once

// Designs of the cut ladder at every pair of switch positions, made once per sample rate so that
// a settled position change costs a copy. The pair with both cuts off is never stored.

#include "eq/design/StateSpaceDesign.h"
#include "eq/design/StateSpaceDesigner.h"

#include <array>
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

    CutDesignTable();

    // Cold designs of all stored pairs with the given designer (already set to the sample rate).
    void fill (CutDesigner& designer);
    void clear();

    // The entry at integral positions, or nullptr when the positions are fractional, out of range,
    // or their design failed.
    const Entry* find (double low, double high) const noexcept;

    static bool isStored (int low, int high) noexcept;

private:
    static size_t slot (int low, int high) noexcept { return (size_t) (11 * low + high); }

    std::vector<Entry> entries;
};

} // namespace korvel
