/*
 * Keeps finished ladder designs for whole switch positions and shares one table per sample rate
 * across the process. sharedCutDesignTable() looks for a living table and otherwise has fill()
 * design the stored pairs; find() then returns pointers into the entries. Callers get the table as
 * const, after it has been filled.
 */
#include "eq/cut/CutDesignTable.h"

#include "eq/cut/CutLadder.h"
#include "eq/cut/CutTables.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace korvel
{

const CutDesignTable& CutDesignTable::none() noexcept
{
    static const CutDesignTable empty;
    return empty;
}

std::shared_ptr<const CutDesignTable> sharedCutDesignTable (double sampleRate)
{
    static std::mutex lock;
    // Weak pointers let a table die with its last holder; the map alone keeps none alive.
    static std::map<double, std::weak_ptr<const CutDesignTable>> tables;
    // Held while designing as well, so a second caller at the same rate waits and gets the
    // finished table.
    const std::scoped_lock held (lock);
    std::erase_if (tables, [] (const auto& entry) { return entry.second.expired(); });
    if (auto found = tables[sampleRate].lock())
        return found;
    auto table = std::make_shared<CutDesignTable>();
    CutDesigner designer { DesignProfiles::cutFilters };
    designer.setSampleRate (sampleRate);
    table->fill (designer);
    tables[sampleRate] = table;
    return table;
}

bool CutDesignTable::isStored (int low, int high) noexcept
{
    return low >= 0 && low < cut::positionCount && high >= 0 && high < cut::positionCount
        && ! (low == cut::lowOff && high == cut::highOff);
}

void CutDesignTable::fill (CutDesigner& designer)
{
    // slot() strides by 11: low 3, high 7 is entry 40. Skipped pairs and failed designs keep valid
    // false, and find() gives nullptr for them.
    entries.assign (cut::positionCount * cut::positionCount, Entry {});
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
    // Written so that NaN fails too. The range check must precede the casts, as converting an
    // out-of-range double to int is undefined.
    if (! (low >= 0.0 && low < cut::positionCount && high >= 0.0 && high < cut::positionCount))
        return nullptr;
    if (low != std::floor (low) || high != std::floor (high))
        return nullptr;
    const int l = static_cast<int> (low);
    const int h = static_cast<int> (high);
    if (! isStored (l, h) || entries.empty())
        return nullptr;
    const Entry& e = entries[slot (l, h)];
    return e.valid ? &e : nullptr;
}

} // namespace korvel
