#pragma once

// "Filters" stage: the low cut and the high cut as one passive ladder, discretised per position.
// All settled position pairs are designed at prepare; while a position glides the running slots are
// redesigned at control rate. Three copies of the ladder (low cut only, high cut only, both) are
// crossfaded while a cut is switched on or off, and "filter_eq" crossfades the section against its
// input. One mono instance per channel; process() works in place and has no latency.

#include "dsp/RampTimes.h"
#include "dsp/SampleRate.h"
#include "eq/ControlRate.h"
#include "eq/cut/CutDesignTable.h"
#include "eq/cut/CutGlide.h"
#include "eq/cut/CutSettings.h"
#include "eq/cut/CutSlot.h"
#include "eq/cut/CutTables.h"

#include <array>
#include <cstdint>

namespace korvel
{

class FilterSection
{
public:
    static constexpr int slotCount = 3; // low cut only, high cut only, both

    FilterSection();

    void prepare (double sampleRate);
    void reset();
    // Settling to rest after silence (on unless a caller that compares against continuous
    // processing turns it off).
    void setRestAllowed (bool allowed) noexcept { rest.allow (allowed); }
    void setGainAfterDb (double db) noexcept { rest.setGainAfterDb (db); }
    void process (float* channel, int count);
    // process() for both channels' instances at once, each with the output it gives alone.
    static void processPair (FilterSection& a, FilterSection& b, float* first, float* second, int count);

    // Positions outside the ladder are clamped; a call that changes a value marks the settings
    // as changed.
    void setSettings (const CutSettings& s);

    int latency() const noexcept { return 0; }

    // The same stage of the other channel, whose designs this one takes when their inputs are
    // identical (null: design alone).
    void followDesignsOf (const FilterSection* leader) noexcept
    {
        for (int k = 0; k < slotCount; ++k)
            slots[(size_t) k].followDesignsOf (leader != nullptr ? &leader->slots[(size_t) k] : nullptr);
    }

    // Read-outs for checks and the response display.
    int controlBlockSize() const noexcept { return controlClock.tickLength(); }
    int samplesToTick() const noexcept { return controlClock.samplesToTick(); }
    double lowPosition() const noexcept { return lowGlide.position(); }
    double highPosition() const noexcept { return highGlide.position(); }
    double lowFadePosition() const noexcept { return lowFade; }
    double highFadePosition() const noexcept { return highFade; }
    double eqMix() const noexcept { return mix; }
    const CutSlot& slot (int k) const noexcept { return slots[(size_t) k]; }
    const CutDesignTable& designTable() const noexcept { return table != nullptr ? *table : CutDesignTable::none(); }

private:
    friend struct ControlRateLoop<FilterSection>;

    void restIfSilent() noexcept;
    StageRest rest;

    void applySettings (bool glide);
    bool slotWanted (int k) const noexcept;
    double slotLow (int k, double low) const noexcept;
    double slotHigh (int k, double high) const noexcept;
    bool slotGliding (int k) const noexcept;
    int slotGlideSteps (int k) const noexcept;
    void controlTick();
    double filtered (double h, CutSlot::Run* runs, const bool* active) const noexcept;
    bool settledWithoutSlots() const noexcept;
    void passSettled (float* channel, int count) const noexcept;

    // What the sample loop holds in locals between two control ticks.
    struct SlotRuns
    {
        CutSlot::Run runs[slotCount];
        bool active[slotCount];
    };
    void beginBlock();
    void processRuns (float* channel, int count);
    void runSamples (float* channel, int count);
    static void runPairSamples (FilterSection& a, FilterSection& b, float* first, float* second, int count);
    void beginRuns (SlotRuns& r) const noexcept;
    void endRuns (const SlotRuns& r) noexcept;
    float slotSample (float sample, SlotRuns& r) noexcept;

    CutSettings settings; // as last pushed
    bool settingsChanged = false;

    double fs = defaultSampleRate;
    ControlClock controlClock;
    int lowGlideTicks = 75;
    int highGlideTicks = 64;
    double fadeStep = ramp::step (ramp::switchSeconds, defaultSampleRate);
    double mixStep = ramp::step (ramp::switchSeconds, defaultSampleRate);

    bool lowOn = false;
    bool highOn = false;
    CutGlide lowGlide;
    CutGlide highGlide;
    double lowFade = 0.0;
    double highFade = 0.0;
    double mix = 1.0;
    double mixTarget = 1.0;
    bool fresh = false;

    std::array<CutSlot, slotCount> slots;
    std::shared_ptr<const CutDesignTable> table; // shared by every section at the rate; none before prepare
};

} // namespace korvel
