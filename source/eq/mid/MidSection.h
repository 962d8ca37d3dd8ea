#pragma once

// "Mids" stage: the passive mid-range equaliser (low peak, dip, high peak) discretised per control
// tick, followed by its make-up amplifier with an oversampled nonlinearity. One mono instance per
// channel; process() works in place and delays the signal by latency() samples.
//
// While a setting glides, the network is redesigned once per tick with the fast (warm) design;
// meanwhile the accurate (cold) design of the final setting is made in the background, a few steps
// at the start of each process() call, and takes over when the glide ends.

#include "dsp/AlignedVector.h"
#include "dsp/SampleRate.h"
#include "eq/ControlRate.h"
#include "eq/design/NetworkKernel.h"
#include "eq/design/StateSpaceDesign.h"
#include "eq/design/StateSpaceDesigner.h"
#include "eq/mid/MidAmp.h"
#include "eq/mid/MidBackgroundDesign.h"
#include "eq/mid/MidGlide.h"
#include "eq/mid/MidNetwork.h"
#include "eq/mid/MidSettings.h"
#include "eq/mid/MidTables.h"

#include <array>
#include <cstdint>

namespace korvel
{

class MidSection
{
public:
    MidSection();

    void prepare (double sampleRate);
    void reset();
    // Settling to rest after silence (on unless a caller that compares against continuous
    // processing turns it off).
    void setRestAllowed (bool allowed) noexcept { rest.allow (allowed); }
    void setGainAfterDb (double db) noexcept { rest.setGainAfterDb (db); }
    void process (float* channel, int count);

    // Two channels' instances at once, each with its own settings and designs; the same results
    // as a.process (first) and b.process (second), a's control ticks each coming just before b's.
    static void processPair (MidSection& a, MidSection& b, float* first, float* second, int count);

    // Frequency steps outside the tables are clamped and non-finite amounts ignored; a call that
    // changes a value marks the settings as changed.
    void setSettings (const MidSettings& s);

    int latency() const noexcept { return amp.latency(); }

    // The same stage of the other channel, whose designs (per tick and in the background) this one
    // takes when their inputs are identical (null: design alone).
    void followDesignsOf (const MidSection* leader) noexcept
    {
        fast.followDesigns (leader != nullptr ? &leader->fast : nullptr);
        job.followDesignsOf (leader != nullptr ? &leader->job : nullptr);
    }

    // Read-outs for checks and the response display.
    int controlBlockSize() const noexcept { return controlClock.tickLength(); }
    int samplesToTick() const noexcept { return controlClock.samplesToTick(); }
    int glideTicks() const noexcept { return glideSteps; }
    const StateSpaceDesign<6>& currentDesign() const noexcept { return current; }
    MidNetworkValues networkValues() const noexcept { return glide.currentValues(); }
    const MidDesigner& designer() const noexcept { return fast; }
    const MidBackgroundDesign& backgroundJob() const noexcept { return job; }
    bool lastDesignSucceeded() const noexcept { return lastDesignOk; }

private:
    friend struct ControlRateLoop<MidSection>;

    void restIfSilent() noexcept;
    StageRest rest;

    // Background steps run per process() call at most, so that no block pays for most of a design.
    static constexpr int maxStepsPerCall = 6;
    static constexpr int maxControlBlock = 128;

    MidGlide::Values targets() const noexcept;
    bool designNetwork (const MidNetworkValues& values, bool warm, StateSpaceDesign<6>& out);
    void controlTick();
    void runBackgroundSteps() noexcept;
    void clearStates() noexcept;
    using Run = KernelRun<6>;

    void beginBlock() noexcept;
    void processRuns (float* channel, int count);
    void runSamples (float* channel, int count);
    static void runPairSamples (MidSection& a, MidSection& b, float* first, float* second, int count);
    void beginRun (Run& run) const noexcept;
    void endRun (const Run& run) noexcept;
    double networkSample (float sample, Run& run) noexcept;

    MidSettings settings; // as last pushed

    double fs = defaultSampleRate;
    ControlClock controlClock;
    int glideSteps = 75;

    MidGlide glide;
    MidDesigner fast { DesignProfiles::mids };
    MidBackgroundDesign job;
    int workUnits = 0;

    StateSpaceDesign<6> current, target, increment;
    IntArray<double, 6> state {};
    alignas (cacheLineBytes) std::array<double, maxControlBlock> networkOut {};
    MidAmp amp;

    bool settingsChanged = false;
    bool interpolating = false;
    bool lastDesignOk = false;
    bool targetIsFinal = false; // the installed target is the cold design of settled values
    bool fresh = false;
};

} // namespace korvel
