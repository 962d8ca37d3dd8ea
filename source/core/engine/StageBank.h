#pragma once

#include "core/engine/StageTraits.h"
#include "core/parameters/StageIndex.h"

#include <array>

namespace korvel
{

// The stage instances of one engine: each equaliser stage once per channel, and three compressor
// units (L/M, R/S, and one that runs both channels as a linked pair).
template <class FilterStage, class ShelfStage, class MidStage, class FetStage>
struct StageBank
{
    static constexpr int stereoFetUnit = 2;

    std::array<FilterStage, 2> filters {};
    std::array<ShelfStage, 2> shelves {};
    std::array<MidStage, 2> mids {};
    std::array<FetStage, 3> fets {};

    // Calls fn with the channel pair of one equaliser stage.
    template <class Fn>
    decltype (auto) visitEqualiser (int stageIndex, Fn&& fn)
    {
        switch (stageIndex)
        {
            case stage::filters: return fn (filters);
            case stage::shelves: return fn (shelves);
            default: return fn (mids);
        }
    }

    template <class Fn>
    void forEachEqualiser (Fn&& fn)
    {
        fn (filters);
        fn (shelves);
        fn (mids);
    }

    std::array<int, stage::count> latencies() const noexcept
    {
        return { stageLatency (filters[0]), stageLatency (shelves[0]), stageLatency (mids[0]),
                 stageLatency (fets[stereoFetUnit]) };
    }

    // The compressor units list their own state; the equaliser stages are listed as bytes.
    template <class Region>
    void visitState (Region& region) const
    {
        region (&filters, sizeof (filters));
        region (&shelves, sizeof (shelves));
        region (&mids, sizeof (mids));
        for (const auto& unit : fets)
            visitStageState (unit, region);
    }
};

} // namespace korvel
