#pragma once

// One running copy of the cut ladder: its designer, the design it runs, the design it interpolates
// toward between control ticks, and its states.

#include "dsp/idle/Rest.h"
#include "eq/cut/CutDesignTable.h"
#include "eq/design/NetworkKernel.h"
#include "eq/design/StateSpaceDesign.h"
#include "eq/design/StateSpaceDesigner.h"

#include <cmath>

namespace korvel
{

class CutSlot
{
public:
    using Design = StateSpaceDesign<8>;

    void setSampleRate (double fs) { designer.setSampleRate (fs); }
    CutDesigner& designObject() noexcept { return designer; }
    void followDesignsOf (const CutSlot* leader) noexcept { designer.followDesigns (leader != nullptr ? &leader->designer : nullptr); }

    // Starts running with zeroed states: the table design at the rounded positions, else a cold
    // design at the exact ones, else a pass-through.
    void activate (double low, double high, const CutDesignTable& table);
    void deactivate() noexcept;

    // Target design at the positions (table, else cold), reached over the given ticks.
    // On failure nothing changes and false is returned.
    bool aimAt (double low, double high, const CutDesignTable& table, int ticks, int tickLength);
    // Fast design near the previous one, reached over the given ticks.
    bool aimWarmAt (double low, double high, int ticks, int tickLength);

    // Start of a control tick: an interpolation ending here lands exactly on its target.
    void beginTick() noexcept;

    bool isActive() const noexcept { return active; }
    // The ladder's node values, and setting them to rest.
    double largestState() const noexcept { return rest::largestMagnitude (state); }
    void clearState() noexcept { state.fill (0.0); }
    bool isInterpolating() const noexcept { return ticksLeft > 0; }
    bool isAt (double low, double high) const noexcept { return low == designLow && high == designHigh; }
    int waited() const noexcept { return waitCount; }
    void wait() noexcept { ++waitCount; }
    void stopWaiting() noexcept { waitCount = 0; }

    using Kernel = NetworkKernel<8>;

    // What the sample loop holds in locals between two control ticks: the design in its loop
    // layout, the interpolation increments and the states, so that they stay out of memory the
    // loop's stores could alias.
    struct Run
    {
        Kernel network, increments;
        Kernel::States states;
        bool interpolating;

        // One sample through the ladder, interpolating the coefficients while a target is pending.
        [[gnu::always_inline]] double process (double input) noexcept
        {
            if (interpolating)
                network.add (increments);
            const double y = network.run (input, states);
            if (std::isfinite (y))
                return y;
            states.clear();
            return 0.0;
        }
    };

    [[gnu::always_inline]] void beginRun (Run& run) const noexcept
    {
        run.interpolating = ticksLeft > 0;
        run.network.load (current);
        if (run.interpolating)
            run.increments.load (increments);
        run.states = Kernel::toStates (state);
    }

    [[gnu::always_inline]] void endRun (const Run& run) noexcept
    {
        if (run.interpolating)
            run.network.store (current);
        Kernel::fromStates (run.states, state);
    }

    const Design& currentDesign() const noexcept { return current; }
    double low() const noexcept { return designLow; }
    double high() const noexcept { return designHigh; }

private:
    bool load (double low, double high, const CutDesignTable& table, Design& out);
    bool designDirect (double low, double high, bool warm, Design& out);
    void startInterpolation (double low, double high, int ticks, int tickLength);

    CutDesigner designer { DesignProfiles::cutFilters };
    Design current, target, increments;
    bool active = false;
    double designLow = -1.0, designHigh = -1.0;
    int ticksLeft = 0;
    int waitCount = 0;
    IntArray<double, 8> state {};
};

} // namespace korvel
