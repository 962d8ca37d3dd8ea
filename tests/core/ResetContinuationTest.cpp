/*
 * Tests restarting an engine that has latency without an audible break. run() extrapolates the
 * incoming block backwards in time, plays that invented past through the engine as a pre-roll and
 * keeps its last `latency` samples as a tail; crossfade() then moves from the tail to the engine's
 * output over the blocks that follow. The order is configure(), run(), the engine on the block
 * itself, then crossfade(), and remainingSamples() tells how much of the fade is left. A pure
 * delay serves as the engine because its output can be predicted sample by sample.
 */
#include "core/engine/ResetContinuation.h"
#include "dsp/MathConstants.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace korvel;

namespace
{
constexpr double fs = 48000.0;
// At 48 kHz one period is 48 samples, so even the 64-sample blocks below hold more than a full
// cycle.
constexpr double hz = 1000.0;
constexpr double amp = 0.5;
constexpr double phase = 0.3;

// Sine value at sample time t (t < 0 lies before the block).
double sineAt (double t) { return amp * std::sin (2.0 * pi * hz * t / fs + phase); }

// A pure delay of `latency` samples that also keeps what it was last fed on channel 0.
struct DelayEngine
{
    int latency;
    std::vector<float> ring[2];
    int write = 0;
    std::vector<float> seen;
    int calls = 0, lastChannels = 0, lastSamples = 0;

    explicit DelayEngine (int l)
        : latency (l)
        , seen (8192, 0.0f)
    {
        // At least one slot, so the ring is never empty even for a latency of 0.
        for (auto& r : ring)
            r.assign ((size_t) std::max (l, 1), 0.0f);
    }

    // Works in place: each slot gives up its old sample before taking the new one, which then
    // comes out `latency` samples later. With a latency of 3 the index runs 0, 1, 2, 0, so sample
    // 3 is replaced by sample 0. The index is taken modulo `latency`, which therefore has to be at
    // least 1.
    void process (float* const* channels, int numChannels, int numSamples)
    {
        ++calls;
        lastChannels = numChannels;
        lastSamples = numSamples;
        // Copied before the loop below overwrites the channel with delayed samples.
        std::copy (channels[0], channels[0] + std::min (numSamples, (int) seen.size()), seen.begin());
        // Every channel starts from the same slot; `write` itself already moves on when the first
        // channel is done.
        const int start = write;
        for (int c = 0; c < numChannels; ++c)
        {
            int w = start;
            for (int s = 0; s < numSamples; ++s)
            {
                const float in = channels[c][s];
                channels[c][s] = ring[c][(size_t) w];
                ring[c][(size_t) w] = in;
                w = (w + 1) % latency;
            }
            write = w;
        }
    }
};

struct Block
{
    std::vector<float> l, r;
    explicit Block (int n)
        : l ((size_t) n)
        , r ((size_t) n)
    {}
    float* ptr[2] { nullptr, nullptr };
    // The pointers are set on each call, so a copied or moved Block points at its own vectors and
    // not at those of the one it came from.
    float* const* channels()
    {
        ptr[0] = l.data();
        ptr[1] = r.data();
        return ptr;
    }
};

Block sineBlock (int n, int offset = 0)
{
    Block b (n);
    for (int i = 0; i < n; ++i)
        b.l[(size_t) i] = b.r[(size_t) i] = (float) sineAt (i + offset);
    return b;
}

// Raised-cosine weight sampled at the middle of each step, so it never quite reaches 0 or 1. For a
// length of 4 it starts at 0.038 and ends at 0.962, and the weights at j and length - 1 - j add up
// to 1.
double riseWeight (int j, int length) { return 0.5 - 0.5 * std::cos ((j + 0.5) * pi / length); }

// The unfaded continuation of `source`, from an instance of its own.
std::vector<float> continuation (const std::vector<float>& source, int length)
{
    ResetContinuation reference;
    reference.configure (0);
    // In time order: element j stands at time j - length, so the last one lies directly before
    // source[0].
    std::vector<float> out ((size_t) length);
    EXPECT_TRUE (reference.extrapolate (source.data(), (int) source.size(), out.data(), length));
    return out;
}
} // namespace

TEST (ResetContinuation, SteadySinePreRollContinuesIntoThePastAndOutputIsSeamless)
{
    // The pre-roll is the latency plus twice the block: 100 + 2 * 256 = 612.
    constexpr int latency = 100, n = 256, preRollLength = 612, fade = 256;
    ResetContinuation rc;
    rc.configure (latency);
    DelayEngine engine (latency);

    Block block = sineBlock (n);
    rc.run (engine, block.channels(), 2, n, true);

    ASSERT_EQ (engine.calls, 1);
    EXPECT_EQ (engine.lastChannels, 2);
    ASSERT_EQ (engine.lastSamples, preRollLength);
    // The crossfade lasts as long as the latency, the stretch in which the delay still puts out
    // pre-roll.
    EXPECT_EQ (rc.remainingSamples(), latency);

    // The pre-roll is the continuation, faded in over its first 256 samples.
    const auto past = continuation (block.l, preRollLength);
    for (int j = 0; j < preRollLength; ++j)
    {
        const double w = j < fade ? riseWeight (j, fade) : 1.0;
        ASSERT_FLOAT_EQ (engine.seen[(size_t) j], (float) (w * past[(size_t) j])) << j;
    }

    // The continuation is the sine: closely next to the block, loosely far back.
    double nearError = 0.0, errorEnergy = 0.0, energy = 0.0;
    for (int j = 0; j < preRollLength; ++j)
    {
        const double expected = sineAt (j - preRollLength);
        const double error = past[(size_t) j] - expected;
        // Only the last `latency` samples are still in the delay when the block arrives and so
        // reach the output. They are held to a tight bound, while the older ones count only in the
        // overall relative error.
        if (j >= preRollLength - latency)
            nearError = std::max (nearError, std::abs (error));
        errorEnergy += error * error;
        energy += expected * expected;
    }
    EXPECT_LT (nearError, 5e-3);
    EXPECT_LT (std::sqrt (errorEnergy / energy), 0.5);

    // The block through the delay, then the crossfade: one unbroken sine delayed by the latency.
    engine.process (block.channels(), 2, n);
    // For a pure delay the tail and the engine's first 100 outputs are the same predicted samples,
    // so blending them must change nothing noticeable.
    rc.crossfade (block.channels(), 2, n);
    EXPECT_EQ (rc.remainingSamples(), 0);
    for (int s = 0; s < n; ++s)
    {
        ASSERT_NEAR (block.l[(size_t) s], sineAt (s - latency), 5e-3) << s;
        ASSERT_EQ (block.r[(size_t) s], block.l[(size_t) s]);
        if (s >= latency)
        {
            // From here on the delay returns the block's own samples and the fade has ended, so
            // the match is exact and no longer within a tolerance.
            ASSERT_EQ (block.l[(size_t) s], (float) sineAt (s - latency));
        }
    }
}

TEST (ResetContinuation, CrossfadeRisesFromTailToEngineOutputAcrossBlocks)
{
    constexpr int latency = 300, n = 64, lead = 128;
    Block input = sineBlock (n);
    const auto past = continuation (input.l, latency + lead);

    // One call covers the whole fade, or it is spread over blocks of 64 or 7. Neither 64 nor 7
    // divides 300, so the fade also has to end in the middle of a block.
    for (int split : { 400, 64, 7 })
    {
        ResetContinuation rc;
        rc.configure (latency);
        DelayEngine engine (latency);
        rc.run (engine, input.channels(), 2, n, true);
        ASSERT_EQ (engine.lastSamples, latency + lead);

        // Engine output of 1 shows both weights: tail·(1 - D) + D.
        std::vector<float> left (400, 1.0f), right (400, 1.0f);
        for (int start = 0; start < 400; start += split)
        {
            float* ch[2] { left.data() + start, right.data() + start };
            // The last block is shorter: with a split of 64 it starts at 384 and has 16 samples
            // left.
            rc.crossfade (ch, 2, std::min (split, 400 - start));
        }
        EXPECT_EQ (rc.remainingSamples(), 0);
        for (int s = 0; s < latency; ++s)
        {
            const double d = riseWeight (s, latency);
            // The tail starts after the lead, so output sample 0 blends with past[128].
            ASSERT_FLOAT_EQ (left[(size_t) s], (float) ((1.0 - d) * past[(size_t) (lead + s)] + d)) << split << " " << s;
        }
        for (int s = latency; s < 400; ++s)
            ASSERT_EQ (left[(size_t) s], 1.0f);
        EXPECT_EQ (left, right);
    }
}

// The lead is twice the block length, held between 128 and 1024: 16 gives 128 and not 32, 65 gives
// 130, and 600 gives 1024 and not 1200.
TEST (ResetContinuation, PreRollLengthFollowsBlockLength)
{
    constexpr int latency = 37;
    struct Case
    {
        int n;
        int lead;
    };
    for (const Case c : { Case { 16, 128 }, Case { 64, 128 }, Case { 65, 130 }, Case { 256, 512 }, Case { 600, 1024 }, Case { 4096, 1024 } })
    {
        ResetContinuation rc;
        rc.configure (latency);
        DelayEngine engine (latency);
        Block block = sineBlock (c.n);
        // Only the first 1024 samples are the source.
        for (int i = 1024; i < c.n; ++i)
            block.l[(size_t) i] = block.r[(size_t) i] = std::numeric_limits<float>::quiet_NaN();

        rc.run (engine, block.channels(), 2, c.n, true);
        ASSERT_EQ (engine.calls, 1) << c.n;
        EXPECT_EQ (engine.lastSamples, latency + c.lead) << c.n;
        EXPECT_EQ (rc.remainingSamples(), latency);
    }
}

// With the last argument false the engine still gets the full pre-roll of 612 samples, but no fade
// is started and crossfade() leaves the block as it is.
TEST (ResetContinuation, MonitoringPrimesTheEngineWithoutCrossfade)
{
    constexpr int latency = 100, n = 256;
    ResetContinuation rc;
    rc.configure (latency);
    DelayEngine engine (latency);
    Block block = sineBlock (n);
    rc.run (engine, block.channels(), 2, n, false);
    EXPECT_EQ (engine.calls, 1);
    EXPECT_EQ (engine.lastSamples, 612);
    EXPECT_EQ (rc.remainingSamples(), 0);

    Block out (n);
    std::fill (out.l.begin(), out.l.end(), 0.25f);
    rc.crossfade (out.channels(), 2, n);
    for (float v : out.l)
        ASSERT_EQ (v, 0.25f);
}

TEST (ResetContinuation, NoPreRollWhenItCannotPredict)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        int latency;
        int n;
        int channels;
        // For a silent case this is the value that fills both channels; otherwise, unless it is 0,
        // it replaces a single sample in each.
        float poison;
        bool silent;
    };
    // A block of 15 is one short of the 16 samples that still get a pre-roll in
    // PreRollLengthFollowsBlockLength.
    for (const Case c : { Case { "no latency", 0, 256, 2, 0.0f, false },
                          Case { "short block", 100, 15, 2, 0.0f, false },
                          Case { "no channels", 100, 256, 0, 0.0f, false },
                          Case { "silent", 100, 256, 2, 0.0f, true },
                          Case { "near silent", 100, 256, 2, 1e-13f, true },
                          Case { "nan", 100, 256, 2, nan, false },
                          Case { "inf", 100, 256, 2, inf, false } })
    {
        ResetContinuation rc;
        rc.configure (c.latency);
        // The case without latency still needs a delay of at least 1, because the ring index is
        // taken modulo the latency.
        DelayEngine engine (std::max (c.latency, 1));
        Block block = sineBlock (c.n);
        if (c.silent)
        {
            std::fill (block.l.begin(), block.l.end(), c.poison);
            std::fill (block.r.begin(), block.r.end(), c.poison);
        }
        else if (c.poison != 0.0f)
        {
            // The bad sample sits at index 128 on the left and at index 3 on the right, both
            // within the source.
            block.l[(size_t) c.n / 2] = c.poison;
            block.r[3] = c.poison;
        }

        // A crossfade left over from an earlier reset must not survive a failed one.
        if (c.latency > 0)
        {
            Block earlier = sineBlock (256);
            rc.run (engine, earlier.channels(), 2, 256, true);
            ASSERT_GT (rc.remainingSamples(), 0);
            // Zeroed so that the check below counts only the run that should be refused.
            engine.calls = 0;
        }

        rc.run (engine, block.channels(), c.channels, c.n, true);
        EXPECT_EQ (engine.calls, 0) << c.name;
        EXPECT_EQ (rc.remainingSamples(), 0) << c.name;

        Block out (64);
        std::fill (out.l.begin(), out.l.end(), 0.25f);
        rc.crossfade (out.channels(), 2, 64);
        EXPECT_EQ (out.l[0], 0.25f) << c.name;
    }
}

// One silent channel does not cancel the pre-roll as long as the other can be predicted; the
// silent one is fed zeros.
TEST (ResetContinuation, SilentChannelGetsSilentPreRollBesideAPredictedOne)
{
    constexpr int latency = 50, n = 128;
    ResetContinuation rc;
    rc.configure (latency);
    DelayEngine engine (latency);
    Block block = sineBlock (n);
    std::fill (block.r.begin(), block.r.end(), 0.0f);
    rc.run (engine, block.channels(), 2, n, true);
    ASSERT_EQ (engine.calls, 1);

    // After the pre-roll the delay holds its tail: silence on the right, the sine on the left.
    Block out (n);
    std::copy (block.l.begin(), block.l.end(), out.l.begin());
    std::fill (out.r.begin(), out.r.end(), 1.0f);
    float* probe[2] { out.l.data(), out.r.data() };
    // Pushing a block through the delay brings out what the pre-roll left in it: elements 256 to
    // 305 of the continuation, since the lead is 2 * 128.
    engine.process (probe, 2, n);
    const auto past = continuation (block.l, latency + 256);
    for (int s = 0; s < latency; ++s)
    {
        ASSERT_EQ (out.l[(size_t) s], past[(size_t) (256 + s)]);
        ASSERT_EQ (out.r[(size_t) s], 0.0f);
    }

    // With a tail of 0 and an engine output of 1, tail * (1 - D) + D leaves the bare weight D,
    // which the loop compares with riseWeight().
    std::fill (out.r.begin(), out.r.end(), 1.0f);
    rc.crossfade (out.channels(), 2, n);
    for (int s = 0; s < latency; ++s)
        ASSERT_NEAR (out.r[(size_t) s], riseWeight (s, latency), 1e-6);
}

TEST (ResetContinuation, MonoBlockRunsOneChannel)
{
    constexpr int latency = 20, n = 64;
    ResetContinuation rc;
    rc.configure (latency);
    DelayEngine engine (latency);
    Block block = sineBlock (n);
    // The array has a single pointer, so run() must not touch a second channel. Its const samples
    // also show that run() accepts input it cannot write to.
    const float* mono[1] { block.l.data() };
    rc.run (engine, mono, 1, n, true);
    EXPECT_EQ (engine.lastChannels, 1);
    EXPECT_EQ (engine.lastSamples, latency + 128);
    EXPECT_EQ (rc.remainingSamples(), latency);
}

// `rc` and `twin` go through the same steps and end up 50 samples into equal fades. Wiping `rc`
// after the copy shows whether the copy owns its buffers: if it shared them, its output would part
// from the twin's.
TEST (ResetContinuation, CopyCarriesARunningCrossfade)
{
    constexpr int latency = 120, n = 64;
    Block block = sineBlock (n);
    ResetContinuation rc, twin;
    for (auto* r : { &rc, &twin })
    {
        r->configure (latency);
        // The engine can go out of scope here, since crossfade() works from the tail kept in the
        // ResetContinuation.
        DelayEngine engine (latency);
        r->run (engine, block.channels(), 2, n, true);
        Block first (50);
        r->crossfade (first.channels(), 2, 50);
    }

    ResetContinuation copy;
    copy = rc;
    rc.configure (latency); // clears the original's buffers

    Block out (n), expected (n);
    std::fill (out.l.begin(), out.l.end(), 0.5f);
    std::fill (expected.l.begin(), expected.l.end(), 0.5f);
    copy.crossfade (out.channels(), 2, n);
    twin.crossfade (expected.channels(), 2, n);
    // 120 - 50 - 64 leaves 6 samples of the fade.
    EXPECT_EQ (copy.remainingSamples(), latency - 50 - n);
    EXPECT_EQ (out.l, expected.l);
    // Without this, two fades that did nothing would also compare equal.
    EXPECT_NE (out.l[0], 0.5f);
}

TEST (ResetContinuation, RunAndCrossfadeDoNotAllocate)
{
    constexpr int latency = 121, n = 512;
    ResetContinuation rc;
    rc.configure (latency);
    DelayEngine engine (latency);
    Block block = sineBlock (n);
    Block silent (n);

    // Counting starts after configure() and after the blocks and the engine are built, as those
    // may allocate. The calls that follow cover a fade that is under way, one that ends within a
    // block (57 of its 121 samples are left for the second call) and a run that silence turns
    // away.
    korvel::test::AllocationScope scope;
    rc.run (engine, block.channels(), 2, n, true);
    rc.crossfade (block.channels(), 2, 64);
    rc.crossfade (block.channels(), 2, n);
    rc.run (engine, silent.channels(), 2, n, true);
    EXPECT_EQ (scope.finish(), 0);
}
