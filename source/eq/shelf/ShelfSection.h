#pragma once

// "Shelves" stage: the passive program equaliser (low boost/attenuation, resonant high boost with
// bandwidth, high shelving attenuation) discretised per control tick, followed by its make-up amplifier.
// One mono instance per channel; process() works in place and has no latency.

#include "dsp/SampleRate.h"
#include "eq/ControlRate.h"
#include "eq/design/NetworkKernel.h"
#include "eq/design/StateSpaceDesign.h"
#include "eq/design/StateSpaceDesigner.h"
#include "eq/shelf/ShelfAmp.h"
#include "eq/shelf/ShelfNetwork.h"
#include "eq/shelf/ShelfSettings.h"
#include "eq/shelf/ShelfTables.h"

#include <array>
#include <cstdint>

namespace korvel
{

class ShelfSection
{
public:
    ShelfSection();

    void prepare (double sampleRate);
    void reset();
    // Settling to rest after silence (on unless a caller that compares against continuous
    // processing turns it off).
    void setRestAllowed (bool allowed) noexcept { rest.allow (allowed); }
    void setGainAfterDb (double db) noexcept { rest.setGainAfterDb (db); }
    void process (float* channel, int count);

    // Two channels' instances at once, each with its own settings and designs; the same results
    // as a.process (first) and b.process (second), a's control ticks each coming just before b's.
    static void processPair (ShelfSection& a, ShelfSection& b, float* first, float* second, int count);

    // Frequency steps outside the tables are clamped and non-finite amounts ignored; a call that
    // changes a value marks the settings as changed.
    void setSettings (const ShelfSettings& s);

    int latency() const noexcept { return 0; }

    // The same stage of the other channel, whose designs this one takes when their inputs are
    // identical (null: design alone).
    void followDesignsOf (const ShelfSection* leader) noexcept
    {
        modelLeader = leader;
        design.followDesigns (leader != nullptr ? &leader->design : nullptr);
    }

    // Read-outs for checks and the response display.
    int controlBlockSize() const noexcept { return controlClock.tickLength(); }
    int samplesToTick() const noexcept { return controlClock.samplesToTick(); }
    const StateSpaceDesign<5>& currentDesign() const noexcept { return current; }
    const ShelfDesigner& designer() const noexcept { return design; }
    ShelfNetworkValues networkValues() const noexcept;

private:
    friend struct ControlRateLoop<ShelfSection>;

    void restIfSilent() noexcept;
    StageRest rest;

    // The thirteen smoothed values.
    // clang-format off
    enum Value
    {
        lfBoostValue, lfAttenValue, hfBoostValue, hfBandwidthValue, hfAttenValue,
        lnZeroValue, lnPoleValue, lnGainValue, levelValue, mixValue,
        lowFreqValue, highFreqValue, attenFreqValue, valueCount
    };
    // clang-format on

    void computeTargets (bool glide);
    void snapValues();
    void controlTick();
    bool designNetwork (bool warm, StateSpaceDesign<5>& out);
    // The model, built here or taken from the leader when it last built from the same values.
    struct BuiltModel
    {
        ShelfNetworkValues values {};
        ContinuousModel<5> model {};
        std::array<double, ShelfNetwork::extraPoints> extra {};
        bool ok = false;
        bool valid = false;
    };
    const BuiltModel& modelFor (const ShelfNetworkValues& n);
    ShelfAmp::Settings ampSettings() const;
    void clearStates();
    // What the sample loop holds in locals between two control ticks: the network's part, and
    // the amplifier alone or paired with the other channel's.
    using NetworkRun = KernelRun<5>;
    struct Run
    {
        NetworkRun net;
        ShelfAmp post;
    };

    void beginBlock();
    void processRuns (float* channel, int count);
    void runSamples (float* channel, int count);
    static void runPairSamples (ShelfSection& a, ShelfSection& b, float* first, float* second, int count);
    void beginRun (NetworkRun& run) const noexcept;
    void endRun (const NetworkRun& run) noexcept;
    double networkSample (float sample, NetworkRun& run, double& input) const noexcept;
    float processSample (float sample, Run& run) noexcept;
    static float pairedOutput (double out, NetworkRun& run, ShelfAmpPair& amps, int lane) noexcept;

    static bool isNetworkValue (int v) noexcept { return v <= hfAttenValue || v >= lowFreqValue; }
    static double toDomain (int v, double value);
    static double fromDomain (int v, double position);

    ShelfSettings settings; // as last pushed

    double fs = defaultSampleRate;
    ControlClock controlClock;
    int glideTicks = 75;

    std::array<GlidingValue, valueCount> values {};

    ShelfDesigner design { DesignProfiles::shelves };
    // The last model built here. The other channel of a linked pair glides through the same values
    // at the same ticks, and the model is a function of the values alone: bit-equal values there
    // take this one instead of solving the network again.
    BuiltModel built;
    const ShelfSection* modelLeader = nullptr;
    StateSpaceDesign<5> current, target, increment;
    IntArray<double, 5> state {};
    double makeup = 1.0;
    ShelfAmp amp;

    bool settingsChanged = false;
    bool interpolating = false;
    bool lastDesignOk = false;
    bool lastDesignWarm = false;
    bool fresh = false;
};

} // namespace korvel
