#pragma once

#include "core/engine/DspEngineT.h"
#include "dsp/DelayLine.h"

namespace korvel::test
{

// Appends its digit to every sample (x -> 10x + digit), so the output spells the stage order.
template <int Digit>
struct MarkStage
{
    int resets = 0;
    void prepare (double) {}
    void reset() { ++resets; }
    void process (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] = x[i] * 10.0f + (float) Digit;
    }
};

template <int Digit>
void applyStageSettings (MarkStage<Digit>&, const ChannelParams&)
{}

// A pure delay with a latency report, for dry-path alignment.
struct DelayStage
{
    int delay = 7;
    DelayLine line;
    void prepare (double) { line.setDelay (delay); }
    void reset() { line.clear(); }
    void process (float* x, int n) { line.process (x, x, n); }
    int latency() const { return delay; }
};

inline void applyStageSettings (DelayStage&, const ChannelParams&) {}

// Compressor stand-in: marks both channels with its digit and counts resets.
struct FetMarkStage
{
    int resets = 0;
    int latencySamples = 0;
    FetCoreSettings core;
    void prepare (double) {}
    void reset() { ++resets; }
    void setCoreSettings (const FetCoreSettings& s) { core = s; }
    void setKeySettings (const FetKeySettings&) {}
    void process (float* a, float* b, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            a[i] = a[i] * 10.0f + 4.0f;
            if (b != nullptr)
                b[i] = b[i] * 10.0f + 4.0f;
        }
    }
    double gainReductionDb() const { return 0.0; }
    int latency() const { return latencySamples; }
};

// A gain stage (x2) for crossfade and bypass checks.
struct DoubleStage
{
    void prepare (double) {}
    void reset() {}
    void process (float* x, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] *= 2.0f;
    }
};
inline void applyStageSettings (DoubleStage&, const ChannelParams&) {}

struct PassFet
{
    void prepare (double) {}
    void reset() {}
    void setCoreSettings (const FetCoreSettings&) {}
    void setKeySettings (const FetKeySettings&) {}
    void process (float*, float*, int) {}
    double gainReductionDb() const { return 0.0; }
};

using MarkEngine = DspEngineT<MarkStage<1>, MarkStage<2>, MarkStage<3>, FetMarkStage>;
using GainEngine = DspEngineT<DoubleStage, MarkStage<0>, DelayStage, PassFet>;

} // namespace korvel::test
