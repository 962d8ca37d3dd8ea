/*
 * Drives whole engines built from simple test stages whose arithmetic shows in the output which
 * stages ran, in what order and when. Marks leave one digit each, so 1234 reads as a stage order,
 * while the gain engine doubles the signal in its filter slot and delays it by 7 samples. Settings
 * in place at prepare() or reset() apply at once; those changed between runs are faded or glided
 * in. The timing checks count samples at 48 kHz, where 50 ms is 2400.
 */
#include "TestStages.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvel;
using namespace korvel::test;

namespace
{
constexpr double fs = 48000.0;

struct Stereo
{
    std::vector<float> l, r;
    explicit Stereo (int n, float lv = 0.0f, float rv = 0.0f)
        : l ((size_t) n, lv)
        , r ((size_t) n, rv)
    {}
};

// Takes the signal by value and processes that copy in place, so the caller's input stays
// available for comparison. The engine is taken by reference, so its fades and delay lines carry
// on from one run to the next.
template <class Engine>
Stereo run (Engine& e, Stereo s, int numChannels = 2)
{
    float* ch[2] { s.l.data(), s.r.data() };
    e.process (ch, numChannels, (int) s.l.size());
    return s;
}

Stereo sine (int n, double hz = 440.0)
{
    Stereo s (n);
    for (int i = 0; i < n; ++i)
        s.l[(size_t) i] = s.r[(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * hz * i / fs));
    return s;
}

// Clears both sets. The gain engine still reports its 7 samples of latency with the sections off,
// so expected outputs stay shifted by that much.
void allStagesOff (EngineSettings& s)
{
    for (auto& c : s.channels)
        c.filterOn = c.shelvesOn = c.midsOn = c.fetOn = false;
}
} // namespace

TEST (EngineRouting, StageOrderFollowsFetFirst)
{
    for (bool fetFirst : { false, true })
    {
        MarkEngine e;
        e.settings.channels[0].fetOn = true;
        e.settings.fetFirst = fetFirst;
        e.prepare (fs, 2);
        const auto out = run (e, Stereo (64));
        // The compressor's digit is 4 and the other three sections are on by default, so its place
        // in the number shows whether it ran last or first.
        const float expected = fetFirst ? 4123.0f : 1234.0f;
        EXPECT_EQ (out.l[10], expected);
        EXPECT_EQ (out.r[10], expected);
    }
}

TEST (EngineRouting, StereoUsesFirstSetForBothChannelsDualUsesEach)
{
    for (int mode : { 0, 1 })
    {
        MarkEngine e;
        e.settings.mode = mode;
        // With filters and mids off, the second set leaves just the 2 of its shelves. The right
        // channel shows that in Dual, while in Stereo it follows the first set and reads 123.
        e.settings.channels[1].midsOn = false; // R/S set: mid section off
        e.settings.channels[1].filterOn = false;
        e.prepare (fs, 2);
        const auto out = run (e, Stereo (32));
        EXPECT_EQ (out.l[5], 123.0f);
        EXPECT_EQ (out.r[5], mode == 0 ? 123.0f : 2.0f) << "mode " << mode;
    }
}

TEST (EngineRouting, MidSideEncodesProcessesAndDecodes)
{
    GainEngine e;
    allStagesOff (e.settings);
    e.settings.mode = 2;
    e.settings.channels[1].filterOn = true; // double the side only
    e.prepare (fs, 2);
    const int lat = e.getLatency();
    ASSERT_EQ (lat, 7);
    const auto out = run (e, Stereo (64, 1.0f, 0.0f));
    // M = S = 0.5; S doubled -> L = 1.5, R = -0.5 (all latency-aligned)
    EXPECT_FLOAT_EQ (out.l[20], 1.5f);
    EXPECT_FLOAT_EQ (out.r[20], -0.5f);
}

TEST (EngineRouting, MonoRunsTheStereoFetUnitAndIgnoresSecondSet)
{
    MarkEngine e;
    e.settings.channels[0].fetOn = true;
    e.settings.channels[1].filterOn = false;
    // Dual mode and the altered second set are there to be ignored: if that set were used, the
    // filters' 1 would be missing from the result.
    e.settings.mode = 1;
    e.prepare (fs, 1);
    std::vector<float> x (40, 0.0f);
    float* ch[2] { x.data(), x.data() };
    e.process (ch, 1, 40);
    EXPECT_EQ (x[3], 1234.0f);
}

TEST (EngineStages, SectionSwitchCrossfadesOver50ms)
{
    GainEngine e;
    allStagesOff (e.settings);
    e.settings.channels[0].filterOn = true;
    e.prepare (fs, 2);
    auto out = run (e, Stereo (100, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ (out.l[50], 2.0f);

    e.settings.channels[0].filterOn = false;
    out = run (e, Stereo (3000, 1.0f, 1.0f));
    const size_t lat = 7; // the delay stage after the filter slot
    EXPECT_FLOAT_EQ (out.l[lat - 1], 2.0f);
    // The gain falls from 2 to 1 in 2400 equal steps, seen 7 samples late because of the delay.
    // The first step gives 2 - 1/2400, the 1200th gives 1.5 and the 2400th gives 1.
    EXPECT_NEAR (out.l[lat], 2.0f - 1.0f / 2400.0f, 1e-5);
    EXPECT_NEAR (out.l[lat + 1199], 1.5f, 1e-4);
    EXPECT_GT (out.l[lat + 2397], 1.0f);
    EXPECT_NEAR (out.l[lat + 2399], 1.0f, 1e-5);
    EXPECT_FLOAT_EQ (out.l[lat + 2401], 1.0f);
    EXPECT_FLOAT_EQ (out.r[2999], 1.0f);
    EXPECT_DOUBLE_EQ (e.getStagePosition (stage::filters, 0), 0.0);
}

TEST (EngineStages, FetSwitchedOnFromRestPassesDryDuringWarmUp)
{
    MarkEngine e;
    e.prepare (fs, 2);
    run (e, Stereo (100));
    e.settings.channels[0].fetOn = true;
    const auto out = run (e, Stereo (4000));
    // The compressor's fade starts after the warm-up and takes another 2400 samples, so the full
    // 1234 is reached by sample 1440 + 2400 = 3840.
    const int warm = 1440; // 30 ms
    EXPECT_EQ (out.l[warm - 1], 123.0f);
    EXPECT_GT (out.l[warm], 123.0f);
    EXPECT_LT (out.l[warm + 1000], 1234.0f);
    EXPECT_EQ (out.l[warm + 2400], 1234.0f);
    EXPECT_EQ (e.stages.fets[2].resets >= 1, true);
}

TEST (EngineRouting, ModeChangeFadesOutHoldsSilenceAndFadesIn)
{
    GainEngine e;
    allStagesOff (e.settings);
    e.prepare (fs, 2);
    run (e, Stereo (600, 1.0f, 1.0f));

    // With the stages off, M/S encoding and decoding give back the same constant 1, so any change
    // in the output level comes from the transition itself.
    e.settings.mode = 2;
    const auto out = run (e, Stereo (4000, 1.0f, 1.0f));
    // 480 samples down, 1440 silent, 480 up (the mode change lands at the next sub-block edge).
    EXPECT_NEAR (out.l[239], 0.5f, 0.01f);
    EXPECT_NEAR (out.l[479], 0.0f, 1e-6);
    int silent = 0;
    int firstAfter = -1;
    for (int i = 480; i < 4000; ++i)
    {
        if (std::abs (out.l[(size_t) i]) < 1e-6f)
            ++silent;
        else if (firstAfter < 0)
            firstAfter = i;
    }
    // The fade reaches zero at 480, but the mode changes at the sub-block edge at 512. That makes
    // 32 + 1440 = 1472 silent samples, and the signal returns near sample 1952.
    EXPECT_NEAR (silent, 1440 + 512 - 480, 2); // held until the sub-block edge, then 30 ms
    ASSERT_GT (firstAfter, 0);
    EXPECT_NEAR (out.l[(size_t) firstAfter + 239], 0.5f, 0.01f);
    EXPECT_NEAR (out.l[(size_t) firstAfter + 479], 1.0f, 1e-5);
    EXPECT_FLOAT_EQ (out.l[3999], 1.0f);
}

TEST (EngineOutput, DeltaIsProcessedMinusAlignedInput)
{
    GainEngine e;
    allStagesOff (e.settings);
    e.settings.channels[0].filterOn = true; // x2
    e.settings.delta = true;
    e.prepare (fs, 2);
    const auto in = sine (2000);
    const auto out = run (e, in);
    // The doubled signal minus the input is the input again, provided the subtracted copy is
    // delayed by the same 7 samples. The loop starts at 100, past the latency.
    for (int i = 100; i < 2000; i += 37)
        EXPECT_NEAR (out.l[(size_t) i], in.l[(size_t) i - 7], 1e-6);
}

TEST (EngineOutput, ListenMidAndSide)
{
    for (int listen : { 1, 2 })
    {
        GainEngine e;
        allStagesOff (e.settings);
        e.settings.listen = listen;
        e.prepare (fs, 2);
        const auto out = run (e, Stereo (100, 0.8f, 0.2f));
        // Mid is (0.8 + 0.2) / 2 = 0.5 and side is (0.8 - 0.2) / 2 = 0.3, each sent to both
        // outputs.
        const float expected = listen == 1 ? 0.5f : 0.3f;
        EXPECT_FLOAT_EQ (out.l[50], expected);
        EXPECT_FLOAT_EQ (out.r[50], expected);
    }
}

TEST (EngineOutput, OutputGainGlidesWithoutTransitionFade)
{
    GainEngine e;
    allStagesOff (e.settings);
    e.prepare (fs, 2);
    run (e, Stereo (512, 1.0f, 1.0f));
    e.settings.outputDb = 6.0;
    const auto out = run (e, Stereo (3072, 1.0f, 1.0f));
    const float target = (float) std::pow (10.0, 6.0 / 20.0);
    for (int i = 1; i < 3072; ++i)
        ASSERT_GE (out.l[(size_t) i], out.l[(size_t) i - 1]) << i; // monotonic: no dip
    // The gain rises linearly over 2400 samples, so the last step lands on the target at index
    // 2399. Halfway, at index 1199, it is (1 + 1.995) / 2, about 1.498.
    EXPECT_LT (out.l[2398], target);
    EXPECT_FLOAT_EQ (out.l[2399], target);
    EXPECT_NEAR (out.l[1199], (1.0f + target) * 0.5f, 1e-3);
}

TEST (EngineOutput, OutputGainWaitsForPendingDeltaSwitch)
{
    GainEngine e;
    allStagesOff (e.settings);
    e.prepare (fs, 2);
    run (e, Stereo (512, 1.0f, 1.0f));
    e.settings.delta = true;
    e.settings.outputDb = 6.0;
    const auto out = run (e, Stereo (256, 1.0f, 1.0f));
    EXPECT_LE (out.l[200], 1.0f); // fading out at unity gain, not gliding up
}

TEST (EngineOutput, BypassOutputsInputDelayedByLatency)
{
    GainEngine e;
    e.settings.channels[0].filterOn = true;
    e.prepare (fs, 2);
    const int lat = e.getLatency();
    const auto in = sine (12000);
    run (e, sine (1000));
    e.settings.bypass = true;
    auto out = run (e, in);
    // The wait of 2400 + 2 * 7 + 512 = 2926 samples leaves time for a 50 ms fade, the delay lines
    // and a sub-block edge. After it the output must equal the delayed input exactly.
    for (int i = 2400 + 2 * lat + 512; i < 12000; ++i)
        ASSERT_EQ (out.l[(size_t) i], in.l[(size_t) i - (size_t) lat]) << i;

    // Bypass set before prepare() needs no fade, so the comparison holds from the first sample,
    // with zeros while the delay fills.
    GainEngine fresh;
    fresh.settings.bypass = true;
    fresh.prepare (fs, 2);
    out = run (fresh, in);
    for (int i = 0; i < 12000; ++i)
        ASSERT_EQ (out.l[(size_t) i], i < lat ? 0.0f : in.l[(size_t) i - (size_t) lat]) << i;
}

TEST (EngineLifecycle, CopyCarriesCompleteState)
{
    GainEngine a;
    a.settings.channels[0].filterOn = true;
    a.prepare (fs, 2);
    run (a, sine (1000));
    GainEngine b;
    // The copy must bring the delay contents too: the first outputs of the next run still come
    // from the earlier sine. Running a before b also shows that the two share no state.
    b = a;
    const auto in = sine (800, 1000.0);
    const auto outA = run (a, in);
    const auto outB = run (b, in);
    EXPECT_EQ (outA.l, outB.l);
    EXPECT_EQ (outA.r, outB.r);
}

TEST (EngineLifecycle, ResetPlacesFadesAtTargets)
{
    GainEngine e;
    allStagesOff (e.settings);
    e.prepare (fs, 2);
    run (e, Stereo (100, 1.0f, 1.0f));
    e.settings.channels[0].filterOn = true;
    e.settings.outputDb = -6.0;
    // reset() must put both changes at their targets. Otherwise sample 50 would still be early in
    // the 2400-sample fade and glide, far from 2 * 0.501 = 1.002.
    e.reset();
    const auto out = run (e, Stereo (100, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ (out.l[50], 2.0f * (float) std::pow (10.0, -6.0 / 20.0));
}
