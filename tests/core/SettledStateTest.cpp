// The settledness check behind idling: state listings, the snapshot that compares them, the gate
// that decides, and the engine's stand-in for a skipped block of silence.

#include "core/engine/DspEngine.h"
#include "dsp/DelayLine.h"
#include "dsp/MathConstants.h"
#include "dsp/idle/IdleGate.h"
#include "dsp/idle/SilentBlock.h"
#include "dsp/idle/StateRegions.h"
#include "dsp/idle/StateSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace korvel;

namespace
{
// A state of two regions, one larger than a comparison piece.
struct TwoRegions
{
    std::vector<unsigned char> small = std::vector<unsigned char> (40, 1);
    std::vector<unsigned char> large = std::vector<unsigned char> (10000, 2);

    template <class Region>
    void visit (Region& region) const
    {
        region (small.data(), small.size());
        region (large.data(), large.size());
    }
};

std::vector<unsigned char> listing (const DspEngine& e)
{
    std::vector<unsigned char> bytes;
    auto region = [&bytes] (const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*> (data);
        bytes.insert (bytes.end(), b, b + n);
    };
    e.visitState (region);
    return bytes;
}
} // namespace

TEST (StateSnapshot, FindsEveryChangedByteAndOnlyThose)
{
    struct Case
    {
        const char* what;
        bool large;
        size_t at;
    };
    // Either region, at the ends and around the piece boundary at 4096.
    const Case cases[] { { "small first", false, 0 }, { "small last", false, 39 }, { "large first", true, 0 }, { "before piece", true, 4095 }, { "after piece", true, 4096 }, { "large last", true, 9999 } };
    for (const auto& c : cases)
    {
        TwoRegions state;
        auto visit = [&state] (auto& region) { state.visit (region); };
        StateSnapshot snapshot;
        snapshot.allocate (StateSnapshot::measure (visit));
        EXPECT_FALSE (snapshot.storeAndCompare (visit)) << c.what << ": nothing stored yet";
        EXPECT_TRUE (snapshot.storeAndCompare (visit)) << c.what;

        auto& bytes = c.large ? state.large : state.small;
        bytes[c.at] ^= 0x80;
        EXPECT_FALSE (snapshot.storeAndCompare (visit)) << c.what;
        EXPECT_TRUE (snapshot.storeAndCompare (visit)) << c.what << ": the change was stored";

        // The watch sees the changed piece move, and tells nothing of the others.
        bytes[c.at] ^= 0x01;
        EXPECT_TRUE (snapshot.watchedPieceMoved (visit)) << c.what;
        EXPECT_FALSE (snapshot.watchedPieceMoved (visit)) << c.what;
        EXPECT_FALSE (snapshot.storeAndCompare (visit)) << c.what << ": a watch leaves the copy stale";
    }
}

TEST (StateSnapshot, AListingOfAnotherSizeNeverCompares)
{
    TwoRegions state;
    auto visit = [&state] (auto& region) { state.visit (region); };
    for (const long extra : { -1L, 1L })
    {
        StateSnapshot snapshot;
        snapshot.allocate ((size_t) ((long) StateSnapshot::measure (visit) + extra));
        EXPECT_FALSE (snapshot.storeAndCompare (visit));
        EXPECT_FALSE (snapshot.storeAndCompare (visit)) << extra;
    }
}

TEST (StateRegions, ARingPositionCountsOnlyWhileItsSlotsDiffer)
{
    std::vector<float> ring (8, 0.0f);
    const int positions[] { 3, 5 };
    auto listed = [&ring] (const int& position) {
        int value = -1;
        auto region = [&value] (const void* data, size_t n) {
            ASSERT_EQ (n, sizeof (int));
            std::memcpy (&value, data, n);
        };
        stateregions::ringPosition (region, position, ring);
        return value;
    };
    EXPECT_EQ (listed (positions[0]), listed (positions[1]));
    ring[7] = -0.0f; // equal in value, not in bits
    EXPECT_EQ (listed (positions[0]), 3);
    EXPECT_EQ (listed (positions[1]), 5);
}

TEST (SilentBlock, OnlyPositiveZerosAreSilence)
{
    for (const int n : { 1, 15, 16, 17, 512 })
        for (const float odd : { -0.0f, 1e-45f, 1.0f })
        {
            std::vector<float> x ((size_t) n, 0.0f);
            EXPECT_TRUE (isSilentBlock (x.data(), n));
            x[(size_t) (n - 1)] = odd;
            EXPECT_FALSE (isSilentBlock (x.data(), n)) << n << " samples, last " << odd;
        }
}

TEST (DelayLine, SkippingSilenceLeavesItWhereProcessingSilenceWould)
{
    auto listed = [] (const DelayLine& line) {
        std::vector<unsigned char> bytes;
        auto region = [&bytes] (const void* data, size_t n) {
            const auto* b = static_cast<const unsigned char*> (data);
            bytes.insert (bytes.end(), b, b + n);
        };
        line.visitState (region);
        return bytes;
    };
    for (const int delay : { 1, 35, 121 })
        for (const int count : { 1, 34, 35, 512, 4800 })
        {
            DelayLine processed, skipped;
            processed.setDelay (delay);
            skipped.setDelay (delay);
            std::vector<float> silence ((size_t) count, 0.0f), out ((size_t) count);
            for (int k = 0; k < 3; ++k)
            {
                processed.process (silence.data(), out.data(), count);
                skipped.skipSilence (count);
            }
            // A single sample makes the ring uneven, so that its position is listed.
            const float one = 1.0f;
            float ignored = 0.0f;
            processed.process (&one, &ignored, 1);
            skipped.process (&one, &ignored, 1);
            EXPECT_EQ (listed (processed), listed (skipped)) << "delay " << delay << ", " << count << " samples";
        }
}

TEST (IdleGate, IdlesOnlyAfterASilentBlockThatChangedNothing)
{
    TwoRegions state;
    auto visit = [&state] (auto& region) { state.visit (region); };
    IdleGate gate;
    gate.allocate (StateSnapshot::measure (visit));

    gate.afterBlock (true, 512, 2, false, visit);
    EXPECT_FALSE (gate.isIdle()) << "one block proves nothing";
    gate.afterBlock (true, 512, 2, false, visit);
    ASSERT_TRUE (gate.isIdle());
    EXPECT_TRUE (gate.maySkip (512, 2, false));
    // Another shape has not been shown to leave the state alone.
    EXPECT_FALSE (gate.maySkip (256, 2, false));
    EXPECT_FALSE (gate.maySkip (512, 1, false));
    EXPECT_FALSE (gate.maySkip (512, 2, true));

    // A moving state keeps it awake, and once it stops two blocks suffice again.
    state.large[5000] = 9;
    gate.afterBlock (true, 512, 2, false, visit);
    EXPECT_FALSE (gate.isIdle());
    for (int k = 0; k < 5; ++k)
    {
        state.large[5000]++;
        gate.afterBlock (true, 512, 2, false, visit);
        EXPECT_FALSE (gate.isIdle());
    }
    gate.afterBlock (true, 512, 2, false, visit);
    gate.afterBlock (true, 512, 2, false, visit);
    gate.afterBlock (true, 512, 2, false, visit);
    EXPECT_TRUE (gate.isIdle());

    // Sound, or a shape change in between, starts the proof over.
    gate.afterBlock (false, 512, 2, false, visit);
    EXPECT_FALSE (gate.isIdle());
    gate.afterBlock (true, 512, 2, false, visit);
    gate.afterBlock (true, 512, 2, false, visit);
    ASSERT_TRUE (gate.isIdle());
    gate.afterBlock (true, 256, 2, false, visit);
    EXPECT_FALSE (gate.isIdle());
    EXPECT_FALSE (gate.maySkip (256, 2, false));
    gate.afterBlock (true, 256, 2, false, visit);
    EXPECT_TRUE (gate.maySkip (256, 2, false));
}

// A settled engine with the compressor and MATCH on: skipping silent blocks leaves it where
// processing them would, down to the loudness match's measuring blocks, which the music afterwards
// reveals in the learned value.
TEST (EngineSkip, SkippedSilenceEqualsProcessedSilence)
{
    constexpr double fs = 48000.0;
    constexpr int n = 512;
    auto processed = std::make_unique<DspEngine>();
    for (auto& c : processed->settings.channels)
        c.fetOn = true;
    processed->settings.match = true;
    processed->prepare (fs, 2);

    std::vector<float> l (n), r (n);
    float* ch[2] { l.data(), r.data() };
    auto silence = [&] (DspEngine& e) {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        e.process (ch, 2, n);
        EXPECT_TRUE (isSilentBlock (l.data(), n) && isSilentBlock (r.data(), n));
    };
    for (int k = 0; k < 20; ++k)
        silence (*processed);
    const auto settled = listing (*processed);
    silence (*processed);
    ASSERT_EQ (settled, listing (*processed)) << "the fresh engine should settle within 20 blocks";

    auto skipped = std::make_unique<DspEngine> (*processed);
    for (int k = 0; k < 37; ++k) // 37 blocks: no delay or measuring block divides that many samples
    {
        silence (*processed);
        skipped->skipSilentBlock (2, n);
    }

    for (int k = 0; k < 120; ++k)
    {
        // DELTA at the end, so that the dry paths are heard too.
        processed->settings.delta = skipped->settings.delta = k >= 90;
        std::vector<float> a[2], b[2];
        for (auto* out : { &a, &b })
        {
            for (int i = 0; i < n; ++i)
            {
                const double t = (k * n + i) / fs;
                l[(size_t) i] = (float) (0.3 * std::sin (2.0 * pi * 220.0 * t));
                r[(size_t) i] = (float) (0.2 * std::sin (2.0 * pi * 330.0 * t));
            }
            (out == &a ? *processed : *skipped).process (ch, 2, n);
            (*out)[0] = l;
            (*out)[1] = r;
        }
        ASSERT_EQ (a[0], b[0]) << "block " << k;
        ASSERT_EQ (a[1], b[1]) << "block " << k;
    }
    // The learned value depends on where the measuring blocks fell.
    ASSERT_TRUE (processed->getLoudnessMatch().hasLearnedValue());
    ASSERT_TRUE (skipped->getLoudnessMatch().hasLearnedValue());
    const double learned[2] { processed->getLoudnessMatch().matchDb(), skipped->getLoudnessMatch().matchDb() };
    EXPECT_EQ (std::memcmp (&learned[0], &learned[1], sizeof (double)), 0) << learned[0] << " vs " << learned[1];
}
