/*
 * Checks the meters that one thread fills and another empties: a peak that take() hands over and
 * clears, a sample ring with write() and read(), and ProcessorMeters, which holds both and feeds
 * them from blocks of channel pointers. Two tests run a real writer against a real reader; the
 * others use one thread and compare exact values. The ring tests store each sample's position in
 * the stream as its value, so a lost, repeated or misplaced sample shows up as a wrong number.
 */
#include "core/engine/ProcessorMeters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace korvel;

// This thread raises while a second one takes in a loop. If take() read and cleared in two
// separate steps, a raise landing between them would be wiped unseen, so the largest value raised
// has to turn up among the values taken.
TEST (PeakMeter, NoPeakIsLostBetweenReadAndClear)
{
    PeakMeter meter;
    std::vector<float> raised (200000);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    for (auto& v : raised)
        v = dist (rng);

    std::atomic<bool> done { false };
    std::vector<float> taken;
    std::thread reader ([&] {
        while (! done.load())
            taken.push_back (meter.take());
    });
    float largest = 0.0f;
    for (float v : raised)
    {
        meter.raise (v);
        largest = std::max (largest, v);
    }
    done = true;
    reader.join();
    // Picks up whatever was raised after the reader's last take(). It also keeps `taken` from
    // being empty when the reader never got a turn, which the dereference of max_element below
    // needs.
    taken.push_back (meter.take());
    EXPECT_EQ (*std::max_element (taken.begin(), taken.end()), largest);
    EXPECT_EQ (meter.take(), 0.0f);
}

// With nobody reading, 100 blocks of 512 offer 51200 samples. The ring holds one less than its
// capacity, and write() returns how many it stored, not how many it was offered.
TEST (AnalyzerRing, FillsToCapacityMinusOneAndDropsTheRest)
{
    auto ring = std::make_unique<AnalyzerRing>();
    int32_t written = 0;
    // The callback gets the index within the block: index 5 of block 3 yields 3 * 512 + 5 = 1541,
    // its place in the whole stream.
    for (int block = 0; block < 100; ++block)
        written += ring->write (512, [block] (int32_t i) { return (float) (block * 512 + i); });
    EXPECT_EQ (written, AnalyzerRing::capacity - 1);
    EXPECT_EQ (ring->available(), AnalyzerRing::capacity - 1);

    std::vector<float> out (100);
    ASSERT_EQ (ring->read (out.data(), 100), 100);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[99], 99.0f); // oldest samples kept, newest dropped
    // Reading 100 samples freed 100 places, so a block of 512 is accepted in part.
    EXPECT_EQ (ring->write (512, [] (int32_t) { return 1.0f; }), 100);
}

TEST (AnalyzerRing, WrapsAroundInOrder)
{
    auto ring = std::make_unique<AnalyzerRing>();
    std::vector<float> out (30000);
    float next = 0.0f, expected = 0.0f;
    // Five rounds move 150000 samples, more than the ring can hold, so the positions have to wrap.
    // Each round empties it again, which leaves room for the next 30000.
    for (int round = 0; round < 5; ++round)
    {
        // Counting inside the callback works only if it is called once per stored sample, in
        // rising order.
        ring->write (30000, [&next] (int32_t) { return next++; });
        ASSERT_EQ (ring->read (out.data(), 30000), 30000);
        for (float v : out)
            ASSERT_EQ (v, expected++);
    }
}

TEST (ProcessorMeters, AnalyzerAveragesCaptureOrOutput)
{
    auto meters = std::make_unique<ProcessorMeters>();
    meters->analyzerEnabled = true;
    // Source 1 picks the second channel when a single one is analysed, hence the 20 from capR
    // below; averaging both gives (10 + 20) / 2 = 15.
    meters->analyzerSource = 1;
    std::vector<float> outL (8, 1.0f), outR (8, 3.0f), capL (8, 10.0f), capR (8, 20.0f);
    const float* out[2] { outL.data(), outR.data() };
    const float* cap[2] { capL.data(), capR.data() };
    float got[8];

    meters->feedAnalyzer (out, cap, true, true, 2, 8); // Stereo: both channels' key input
    meters->analyzerRing.read (got, 8);
    EXPECT_EQ (got[0], 15.0f);
    meters->feedAnalyzer (out, cap, true, false, 2, 8); // Dual or M/S: the chosen set alone
    meters->analyzerRing.read (got, 8);
    EXPECT_EQ (got[0], 20.0f);
    meters->feedAnalyzer (out, cap, false, true, 2, 8); // output
    meters->analyzerRing.read (got, 8);
    EXPECT_EQ (got[0], 2.0f);
}

// The audio thread writes while the editor reads: every sample arrives once and in order.
TEST (AnalyzerRing, ConcurrentReaderSeesEverySampleOnceInOrder)
{
    auto ring = std::make_unique<AnalyzerRing>();
    // 2^20 stays below 2^24, so a float holds every index exactly and the comparison can be for
    // equality.
    constexpr int32_t total = 1 << 20;
    std::thread writer ([&] {
        int32_t next = 0;
        while (next < total)
        {
            const int32_t n = std::min<int32_t> (477, total - next);
            // `next` advances only by what was stored, so samples refused by a full ring are
            // offered again on the next turn.
            next += ring->write (n, [next] (int32_t i) { return (float) (next + i); });
        }
    });

    std::vector<float> chunk (1000);
    int32_t expected = 0;
    bool inOrder = true;
    while (expected < total && inOrder)
    {
        const int32_t m = ring->read (chunk.data(), (int32_t) chunk.size());
        for (int32_t i = 0; i < m; ++i)
            inOrder = inOrder && chunk[(size_t) i] == (float) expected++;
    }
    writer.join();
    EXPECT_TRUE (inOrder) << "at sample " << expected;
    EXPECT_EQ (expected, total);
    EXPECT_EQ (ring->available(), 0);
}

// The block peak wherever it falls (vector lanes or the tail), negative or positive; a NaN is
// passed over, and an infinite sample leaves no peak at all.
TEST (ProcessorMeters, BlockPeakIsTheLargestFiniteMagnitude)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int length, at;
        float peak, extra; // extra goes to the sample after the peak (or before it at the end)
        float expected;
    };
    const Case cases[] {
        { 37, 0, 0.9f, 0.0f, 0.9f },
        { 37, 5, -0.7f, 0.0f, 0.7f },
        { 37, 33, 0.8f, 0.0f, 0.8f },
        { 37, 36, -0.6f, 0.0f, 0.6f },
        { 64, 12, 0.5f, nan, 0.5f },
        { 64, 63, 0.4f, nan, 0.4f },
        { 37, 2, 0.3f, inf, 0.0f },
        { 5, 1, 0.2f, -inf, 0.0f },
    };
    for (const auto& c : cases)
    {
        std::vector<float> left ((size_t) c.length), right ((size_t) c.length, 0.01f);
        // The background repeats -0.1, 0, 0.1 and so stays below the smallest peak tested, 0.2.
        for (int i = 0; i < c.length; ++i)
            left[(size_t) i] = 0.1f * (float) ((i % 3) - 1);
        left[(size_t) c.at] = c.peak;
        // A peak at index 63 of 64 has no sample after it, so `extra` goes to index 62.
        left[(size_t) (c.at + 1 < c.length ? c.at + 1 : c.at - 1)] = c.extra;
        const float* channels[] { left.data(), right.data() };
        ProcessorMeters meters;
        meters.recordOutput (channels, 2, c.length);
        EXPECT_EQ (meters.outputPeak[0].take(), c.expected) << c.length << " at " << c.at;
        // The right channel keeps its own peak even when the left one holds a NaN or an infinity.
        EXPECT_EQ (meters.outputPeak[1].take(), 0.01f);
    }
}
