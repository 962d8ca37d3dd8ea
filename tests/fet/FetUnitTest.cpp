/*
 * Checks a compressor unit and its core against plain channel models fed the same tones, and
 * against ramps worked out in closed form. The tests process buffers in place and count
 * transitions in samples at 48 kHz: 86 of latency, 88 before a ratio or link fade starts, 240 for
 * a ratio fade and 2400 for a mix or link fade. Settings given before prepare() hold from the
 * first sample, while those given between blocks start a transition. Many comparisons are exact,
 * so the unit may add no rounding of its own where it should equal a model.
 */
#include "fet/FetUnit.h"
#include "AllocationCounter.h"
#include "TestSignals.h"
#include "dsp/MathConstants.h"
#include "fet/FetChannelModel.h"
#include "fet/FetCore.h"
#include "fet/model/FetTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace korvel
{
namespace
{
// The models' chunk workspace, as a unit shares it among its cores.
FetChunkScratch scratch;

constexpr double fs = 48000.0;
// 10 ms at this rate, longer than the 88 + 240 samples of a ratio change, so such a change ends
// within its first block.
constexpr int block = 480;

std::vector<float> tone (int length, double amplitude, double hz, int start = 0)
{
    return test::sine (length, amplitude, hz, fs, start);
}

// Drives the input hard enough to compress the louder test tones. The argument is an index into
// the ratios, not the ratio itself.
FetCoreSettings loud (int ratio = 0)
{
    FetCoreSettings s;
    s.input = 0.8;
    s.ratio = ratio;
    return s;
}

// Sets link and mix and leaves the rest of the key settings at their defaults.
FetKeySettings keys (bool link, double mix = 1.0)
{
    FetKeySettings k;
    k.link = link;
    k.mix = mix;
    return k;
}

// Runs a unit over whole buffers in engine-sized blocks, handing it the settings each time.
void run (FetUnit& u, const FetCoreSettings& s, const FetKeySettings& k, float* a, float* b, int n)
{
    // Repeating unchanged settings must not restart a ramp, which the mix and crossfade tests rely
    // on. The last block is cut to the samples left.
    for (int done = 0; done < n; done += block)
    {
        const int m = std::min (block, n - done);
        u.setCoreSettings (s);
        u.setKeySettings (k);
        u.process (a + done, b != nullptr ? b + done : nullptr, m);
    }
}

// The settings go in before prepare(), so the unit starts on them without a fade.
FetUnit preparedUnit (const FetCoreSettings& s, const FetKeySettings& k)
{
    FetUnit u;
    u.setCoreSettings (s);
    u.setKeySettings (k);
    u.prepare (fs);
    return u;
}

// Used both ways: as an upper bound where two signals must agree, and as a lower bound to prove
// that two references really differ.
double maxAbsDiff (const float* a, const float* b, int n)
{
    double d = 0.0;
    for (int i = 0; i < n; ++i)
        d = std::max (d, (double) std::abs (a[i] - b[i]));
    return d;
}

// ---------------------------------------------------------------- dry / wet

TEST (FetUnit, LatencyIsTwiceTheHalfLength)
{
    // 86 is 2 × 43 and 120 is 2 × 60: the length is not in proportion to the sample rate.
    // Preparing again at another rate must update it.
    FetUnit u;
    u.prepare (48000.0);
    EXPECT_EQ (u.latency(), 86);
    u.prepare (192000.0);
    EXPECT_EQ (u.latency(), 120);
}

TEST (FetUnit, DryOnlyIsTheInputDelayedAndScaledByTheOutputKnob)
{
    for (double outputKnob : { 0.625916, 0.8, 0.3 })
    {
        FetCoreSettings s = loud (2);
        s.output = outputKnob;
        FetUnit u = preparedUnit (s, keys (true, 0.0));
        // The knob's taper in dB as a linear gain, divided by a fixed gain. The quotient is 1
        // where the taper gives 20 × 0.44817 = 8.963 dB, which the last check expects at the knob
        // position 0.625916.
        const double k = std::pow (10.0, fetOutputTaperDb (outputKnob) / 20.0) / std::pow (10.0, 0.4481682987213135);

        const int n = 4800;
        const std::vector<float> inA = tone (n, 0.5, 300.0), inB = tone (n, 0.2, 1100.0);
        std::vector<float> a = inA, b = inB;
        // Even with mix at 0 the dry signal must come out late by the full latency, so that it
        // lines up with the wet signal at any mix.
        run (u, s, keys (true, 0.0), a.data(), b.data(), n);

        for (int i = 0; i < n; ++i)
        {
            // For the first 86 samples the delay has nothing but silence to give. The test on i
            // also keeps the index from going negative.
            const double wantA = i < 86 ? 0.0 : k * inA[(size_t) (i - 86)];
            const double wantB = i < 86 ? 0.0 : k * inB[(size_t) (i - 86)];
            ASSERT_NEAR (a[(size_t) i], wantA, 1e-6) << "knob " << outputKnob << " sample " << i;
            ASSERT_NEAR (b[(size_t) i], wantB, 1e-6) << "knob " << outputKnob << " sample " << i;
        }
        if (outputKnob == 0.625916)
        {
            EXPECT_NEAR (k, 1.0, 1e-3);
        }
    }
}

TEST (FetUnit, FullyWetIsTheLinkedChannelModelItself)
{
    const FetCoreSettings s = loud (1);
    FetUnit u = preparedUnit (s, keys (true));
    FetChannelModel m;
    m.setSettings (s);
    m.prepare (fs);

    const int n = 9600;
    std::vector<float> a = tone (n, 0.4, 200.0), b = tone (n, 0.1, 900.0);
    std::vector<float> ra = a, rb = b;
    run (u, s, keys (true), a.data(), b.data(), n);
    // The model takes all 9600 samples in one call and the unit takes blocks of 480, so exact
    // equality also shows that the block size does not matter.
    m.process (ra.data(), rb.data(), n, scratch);
    EXPECT_EQ (a, ra);
    EXPECT_EQ (b, rb);
    // Makes sure the equality was tested with the compressor at work.
    EXPECT_LT (u.gainReductionDb(), -3.0);
    EXPECT_EQ (u.gainReductionDb(), m.gainReductionDb());
}

TEST (FetUnit, MixChangeRampsOverFiftyMilliseconds)
{
    const FetCoreSettings s = loud();
    FetUnit u = preparedUnit (s, keys (true, 1.0));
    std::vector<float> a = tone (9600, 0.3, 500.0);
    run (u, s, keys (true, 1.0), a.data(), nullptr, 4800);
    run (u, s, keys (true, 0.0), a.data() + 4800, nullptr, 1200);
    // 1200 of 2400 samples are done, half the ramp. The tolerance allows for rounding in the small
    // steps.
    EXPECT_NEAR (u.mixAmount(), 0.5, 1e-9);
    run (u, s, keys (true, 0.0), a.data() + 6000, nullptr, 1200);
    // Exact, because the ramp has to land on its target and not stop a rounding error short of it.
    EXPECT_EQ (u.mixAmount(), 0.0);
}

// ---------------------------------------------------------------- ratio crossfade

TEST (FetUnit, RatioChangeCrossfadesFromOldToNewRatio)
{
    // The change is heard after 88 samples and then fades over 240, which is 5 ms. The remaining
    // 632 samples must follow the new ratio alone.
    const int n = 9600, after = 960, pre = 88, fade = 240;
    const std::vector<float> x = tone (n + after, 0.3, 150.0);
    FetUnit u = preparedUnit (loud (0), keys (true));
    FetChannelModel oldRatio;
    oldRatio.setSettings (loud (0));
    oldRatio.prepare (fs);

    std::vector<float> viaUnit (x.begin(), x.begin() + n), viaModel = viaUnit;
    run (u, loud (0), keys (true), viaUnit.data(), nullptr, n);
    oldRatio.process (viaModel.data(), nullptr, n, scratch);
    // The unit and the old model must agree up to the change, otherwise the blend below would
    // compare signals with different pasts.
    ASSERT_EQ (viaUnit, viaModel);

    // Copying the old model gives the new ratio the same filter and control state, which is what
    // the unit's incoming model has to start from.
    FetChannelModel newRatio = oldRatio;
    newRatio.setSettings (loud (3));
    std::vector<float> yu (x.begin() + n, x.end()), ya = yu, yb = yu;
    run (u, loud (3), keys (true), yu.data(), nullptr, after);
    oldRatio.process (ya.data(), nullptr, after, scratch);
    newRatio.process (yb.data(), nullptr, after, scratch);

    // The two ratios must end up clearly apart, or any blend of them would pass.
    ASSERT_GT (maxAbsDiff (ya.data() + pre + fade, yb.data() + pre + fade, after - pre - fade), 0.02);
    for (int i = 0; i < after; ++i)
    {
        // Sample 87 gives w = 0, still the old ratio alone. Sample 88 gives w = 1, the first step,
        // and sample 327 gives w = 240, the new ratio alone.
        const int w = i - pre + 1;
        double blend = 0.0;
        if (w > 0)
        {
            const double t = std::min (1.0, (double) w / fade);
            // A fifth-order smoothstep whose slope is zero at both ends. Halfway, t = 0.5 gives 4
            // × 0.125 = 0.5.
            blend = ((6.0 * t - 15.0) * t + 10.0) * t * t * t;
        }
        ASSERT_NEAR (yu[(size_t) i], ya[(size_t) i] * (1.0 - blend) + yb[(size_t) i] * blend, 1e-6) << i;
    }
}

TEST (FetCore, RatioChangeDuringACrossfadeIsQueued)
{
    FetCore core;
    core.prepare (fs);
    core.setSettings (loud (0), true);
    std::vector<float> x = tone (4800, 0.3, 200.0);
    core.process (x.data(), nullptr, 4800, scratch);

    // The second argument lets the change crossfade. With false, as in the next test, the core
    // switches at once.
    core.setSettings (loud (1), true);
    ASSERT_TRUE (core.crossfading());
    std::vector<float> y = tone (1000, 0.3, 200.0);
    core.process (y.data(), nullptr, 100, scratch);

    // Changes the ratio and the attack together. The ratio has to wait for the running fade, while
    // the attack reaches the primary model at once.
    FetCoreSettings moved = loud (3);
    moved.attack = 0.9;
    core.setSettings (moved, true);
    EXPECT_TRUE (core.hasQueuedChange());
    EXPECT_EQ (core.primaryModel().settings().ratio, 1);
    EXPECT_EQ (core.primaryModel().settings().attack, 0.9);

    core.process (y.data() + 100, nullptr, 228, scratch); // 88 + 240 samples: the first fade ends
    // The queued ratio is taken up as soon as the first fade ends, so the queue is empty while a
    // crossfade is running again.
    EXPECT_FALSE (core.hasQueuedChange());
    EXPECT_TRUE (core.crossfading());
    EXPECT_EQ (core.primaryModel().settings().ratio, 3);

    // Another 88 + 240 samples, the full length of the second fade.
    core.process (y.data() + 328, nullptr, 328, scratch);
    EXPECT_FALSE (core.crossfading());
    for (float v : y)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (FetCore, UnheardCoreSwitchesAtOnce)
{
    FetCore core;
    core.prepare (fs);
    std::vector<float> x = tone (480, 0.3, 200.0);
    core.process (x.data(), nullptr, 480, scratch);
    core.setSettings (loud (2), false);
    EXPECT_FALSE (core.crossfading());
    EXPECT_EQ (core.primaryModel().settings().ratio, 2);
}

// ---------------------------------------------------------------- link

TEST (FetUnit, UnlinkedReportsTheHarderSide)
{
    const FetCoreSettings s = loud();
    FetUnit pair = preparedUnit (s, keys (false));
    // Fed in mono with the left tone alone, as the reference for the harder side. The right tone
    // is 26 dB lower, so it must affect neither the left output nor the reported reduction.
    FetUnit single = preparedUnit (s, keys (false));
    const int n = 9600;
    std::vector<float> l = tone (n, 0.4, 300.0), r = tone (n, 0.02, 300.0);
    std::vector<float> lMono = l;
    run (pair, s, keys (false), l.data(), r.data(), n);
    run (single, s, keys (false), lMono.data(), nullptr, n);
    EXPECT_EQ (pair.linkAmount(), 0.0);
    EXPECT_LT (pair.gainReductionDb(), -6.0);
    EXPECT_EQ (pair.gainReductionDb(), single.gainReductionDb());
    EXPECT_EQ (l, lMono);
}

TEST (FetUnit, SwitchingLinkOffContinuesFromTheSharedState)
{
    const FetCoreSettings s = loud();
    // Copied before any audio, so both units have the same past until the link is switched off for
    // the last block.
    FetUnit stay = preparedUnit (s, keys (true)), change = stay;
    const int n = 9600;
    std::vector<float> l = tone (n + block, 0.4, 300.0), r = tone (n + block, 0.05, 450.0);
    std::vector<float> l2 = l, r2 = r;
    run (stay, s, keys (true), l.data(), r.data(), n + block);
    run (change, s, keys (true), l2.data(), r2.data(), n);
    run (change, s, keys (false), l2.data() + n, r2.data() + n, block);
    // Unlinking takes effect within the first block, whereas linking holds and then fades.
    EXPECT_EQ (change.linkAmount(), 0.0);

    // The decimation history carries over, so the first outputs barely move.
    const double level = 0.4;
    EXPECT_LT (maxAbsDiff (l.data() + n, l2.data() + n, 32), 0.01 * level);
    EXPECT_LT (maxAbsDiff (r.data() + n, r2.data() + n, 32), 0.01 * level);
    // Unlinked, the quiet side recovers its gain.
    EXPECT_GT (maxAbsDiff (r.data() + n + 200, r2.data() + n + 200, block - 200), 0.001);
}

TEST (FetUnit, SwitchingLinkOnHoldsThenFadesInFiftyMilliseconds)
{
    const FetCoreSettings s = loud();
    FetUnit u = preparedUnit (s, keys (false));
    const int n = 4800;
    std::vector<float> l = tone (n + 4000, 0.4, 300.0), r = tone (n + 4000, 0.05, 450.0);
    run (u, s, keys (false), l.data(), r.data(), n);
    ASSERT_EQ (u.linkAmount(), 0.0);

    u.setKeySettings (keys (true));
    // Exactly the hold before the fade, so the link amount has not moved yet, and the next single
    // sample must move it.
    u.process (l.data() + n, r.data() + n, 88);
    EXPECT_EQ (u.linkAmount(), 0.0);
    u.process (l.data() + n + 88, r.data() + n + 88, 1);
    EXPECT_GT (u.linkAmount(), 0.0);
    // Now 2301 samples into the fade of 2400. The 101 after these bring it to 2402, just past the
    // end.
    u.process (l.data() + n + 89, r.data() + n + 89, 2300);
    EXPECT_LT (u.linkAmount(), 1.0);
    u.process (l.data() + n + 2389, r.data() + n + 2389, 101);
    EXPECT_EQ (u.linkAmount(), 1.0);
    for (int i = n; i < n + 2490; ++i)
        ASSERT_TRUE (std::isfinite (l[(size_t) i]) && std::isfinite (r[(size_t) i]));
}

TEST (FetUnit, MonoAlwaysUsesTheLinkedCore)
{
    const FetCoreSettings s = loud (1);
    // The link is switched off on purpose: without a second channel the unit must still give what
    // a single model gives.
    FetUnit u = preparedUnit (s, keys (false));
    FetChannelModel m;
    m.setSettings (s);
    m.prepare (fs);
    std::vector<float> a = tone (4800, 0.3, 250.0), ref = a;
    run (u, s, keys (false), a.data(), nullptr, 4800);
    m.process (ref.data(), nullptr, 4800, scratch);
    EXPECT_EQ (a, ref);
    EXPECT_EQ (u.gainReductionDb(), m.gainReductionDb());
    EXPECT_LT (u.gainReductionDb(), -3.0);
}

TEST (FetUnit, NonFiniteInputIsSilencedOnBothPaths)
{
    const FetCoreSettings s = loud();
    FetUnit u = preparedUnit (s, keys (true, 0.5));
    std::vector<float> a = tone (2400, 0.3, 250.0), b = a;
    // With mix at 0.5 both the dry and the wet path reach the output. One bad value kept in a
    // recursive filter would spoil each later sample, so the whole buffer is checked.
    a[100] = std::nanf ("");
    b[300] = INFINITY;
    run (u, s, keys (true, 0.5), a.data(), b.data(), 2400);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE (std::isfinite (a[i]) && std::isfinite (b[i])) << i;
}

// ---------------------------------------------------------------- real-time safety

TEST (FetUnit, ProcessNeverAllocates)
{
    FetUnit u = preparedUnit (loud (0), keys (true));
    std::vector<float> a = tone (48000, 0.4, 300.0), b = tone (48000, 0.1, 700.0);
    FetKeySettings k = keys (true);

    // Opened after the buffers and the unit exist, so it counts what the processing and the
    // changes of settings allocate.
    test::AllocationScope allocations;
    int pos = 0;
    // pos runs on across the calls. They use 41 blocks and the mono call one more, 20160 of the
    // 48000 samples.
    const auto step = [&] (const FetCoreSettings& s, const FetKeySettings& ks, int blocks) {
        for (int i = 0; i < blocks; ++i, pos += block)
        {
            u.setCoreSettings (s);
            u.setKeySettings (ks);
            u.process (a.data() + pos, b.data() + pos, block);
        }
    };
    step (loud (0), k, 10);
    step (loud (3), k, 1);  // ratio crossfade
    step (loud (4), k, 10); // queued, then ALL
    k.link = false;
    step (loud (4), k, 10);
    k.link = true;
    k.mix = 0.4;
    k.scfHz = 150.0;
    k.punch = true;
    k.hf = true;
    // Ratio, link, mix, key filter, punch and HF make-up all change at the same block.
    step (loud (2), k, 10);
    u.process (a.data() + pos, nullptr, block);
    u.reset();
    EXPECT_EQ (allocations.finish(), 0);
}

} // namespace
} // namespace korvel
