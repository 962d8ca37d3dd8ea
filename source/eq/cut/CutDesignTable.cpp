#include "eq/cut/CutDesignTable.h"

#include "eq/cut/CutLadder.h"
#include "eq/cut/CutTables.h"

#include <algorithm>
#include <cmath>

namespace korvel
{

CutDesignTable::CutDesignTable()
    : entries (cut::positionCount * cut::positionCount)
{
}

bool CutDesignTable::isStored (int low, int high) noexcept
{
    return low >= 0 && low < cut::positionCount && high >= 0 && high < cut::positionCount
        && ! (low == cut::lowOff && high == cut::highOff);
}

void CutDesignTable::clear()
{
    for (auto& e : entries)
        e.valid = false;
}

void CutDesignTable::fill (CutDesigner& designer)
{
    clear();
    CutLadder::Model model;
    CutLadder::ExtraPoints extra {};
    for (int low = 0; low < cut::positionCount; ++low)
    {
        for (int high = 0; high < cut::positionCount; ++high)
        {
            if (! isStored (low, high))
                continue;
            Entry& e = entries[slot (low, high)];
            CutLadder::buildModel (low, high, model);
            const int count = CutLadder::extraFrequencies (low, high, extra);
            e.valid = designer.design (model, extra.data(), count, false, e.design);
            if (! e.valid)
                continue;
            e.gridSize = designer.previousGridSize();
            std::copy (designer.targetPhasors(), designer.targetPhasors() + e.gridSize, e.targets.begin());
        }
    }
}

const CutDesignTable::Entry* CutDesignTable::find (double low, double high) const noexcept
{
    if (! (low >= 0.0 && low < cut::positionCount && high >= 0.0 && high < cut::positionCount))
        return nullptr;
    if (low != std::floor (low) || high != std::floor (high))
        return nullptr;
    const int l = static_cast<int> (low);
    const int h = static_cast<int> (high);
    if (! isStored (l, h))
        return nullptr;
    const Entry& e = entries[slot (l, h)];
    return e.valid ? &e : nullptr;
}

} // namespace korvel
