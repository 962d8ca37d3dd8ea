/*
 * Checks how an external compressor key reaches the compressor units and what it does to the
 * sound. The first tests replace the real stages with marks, a fixed delay and a probe that
 * records the key samples it is handed, so routing, delay and fallback can be compared sample by
 * sample. The later ones run the real engine with a quiet main tone and a loud key tone and judge
 * the output. Settings are written before prepare(), and setKey() comes ahead of each process()
 * call with pointers to the same stretch of time as that block.
 */
#include "AllocationCounter.h"
#include "TestStages.h"
#include "core/engine/DspEngine.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace korvel;
using namespace korvel::test;

namespace
{
constexpr double fs = 48000.0;
constexpr int length = 4096;

// A compressor stand-in that passes the signal and records the key it was handed, per unit.
struct KeyProbeFet
{
    // Samples are appended, so index i is the i-th sample since the probe was made, however the
    // engine splits a run into blocks. A null key line is recorded as -1.
    std::vector<float> first, second;
    bool externalAsked = false;
    void prepare (double) {}
    void reset() {}
    void setCoreSettings (const FetCoreSettings&) {}
    // Keeps the flag the engine hands down, which can differ from the configured one: with no key
    // given it arrives as false.
    void setKeySettings (const FetKeySettings& k) { externalAsked = k.externalKey; }
    void process (float*, float*, int n, KeyInput key)
    {
        for (int i = 0; i < n; ++i)
        {
            first.push_back (key.first != nullptr ? key.first[i] : -1.0f);
            second.push_back (key.second != nullptr ? key.second[i] : -1.0f);
        }
    }
    double gainReductionDb() const { return 0.0; }
};

using ProbeEngine = DspEngineT<MarkStage<1>, MarkStage<2>, DelayStage, KeyProbeFet>;

// Key lines that tell their channel and sample apart: left i + 1, right -(i + 1) / 2.
struct KeyLines
{
    // These values and their halved sums and differences are exact in float, so the tests can
    // compare with EXPECT_EQ. At i = 3 the pair is 4 and -2, mid 1 and side 3.
    std::vector<float> l, r;
    KeyLines()
    {
        for (int i = 0; i < length; ++i)
        {
            l.push_back ((float) (i + 1));
            r.push_back (-(float) (i + 1) * 0.5f);
        }
    }
};

// The main signal is silence and its output is dropped, since the probe's record is what counts.
// Each key line given must hold `length` samples; a null pointer means that line is not given.
void runProbe (ProbeEngine& e, const float* keyLeft, const float* keyRight, int nch = 2)
{
    std::vector<float> a ((size_t) length, 0.0f), b ((size_t) length, 0.0f);
    float* ch[2] { a.data(), b.data() };
    e.setKey (keyLeft, keyRight);
    e.process (ch, nch, length);
}

// Both sets get their compressor and the external key before prepare(), so the units run from the
// first sample instead of warming up after a switch.
ProbeEngine probeEngine (RoutingMode mode, bool fetFirst = false, int nch = 2)
{
    ProbeEngine e;
    e.settings.mode = (int32_t) mode;
    e.settings.fetFirst = fetFirst;
    for (auto& c : e.settings.channels)
    {
        c.fetOn = true;
        c.fetKey.externalKey = true;
    }
    e.prepare (fs, nch);
    return e;
}

// Which key line each unit hears in a mode: the stereo unit the pair, the set units one line each.
TEST (EngineKey, EachModeHandsItsUnitsTheKeyDelayedLikeTheMainSignal)
{
    const KeyLines key;
    const int delay = DelayStage {}.delay; // the mids' latency ahead of the compressor
    // The expected key at output sample i: zero while the delay fills, then the line's value from
    // `delay` samples earlier. With a delay of 7, i = 97 expects line[90], which is 91 on the
    // left.
    const auto at = [&] (const std::vector<float>& line, int i) { return i >= delay ? line[(size_t) (i - delay)] : 0.0f; };

    auto stereo = probeEngine (RoutingMode::stereo);
    runProbe (stereo, key.l.data(), key.r.data());
    // Stereo mode runs one linked unit for both channels, so the record is found there and the
    // first set's own unit must have heard nothing.
    const auto& linked = stereo.stages.fets[ProbeEngine::Bank::stereoFetUnit];
    ASSERT_EQ (linked.first.size(), (size_t) length);
    EXPECT_TRUE (stereo.stages.fets[0].first.empty());

    auto dual = probeEngine (RoutingMode::dual);
    runProbe (dual, key.l.data(), key.r.data());

    auto midSide = probeEngine (RoutingMode::midSide);
    runProbe (midSide, key.l.data(), key.r.data());

    // The stride of 97 shares no factor with a power-of-two block size, so the checks land at
    // changing positions within such blocks.
    for (int i = 0; i < length; i += 97)
    {
        EXPECT_EQ (linked.first[(size_t) i], at (key.l, i)) << i;
        EXPECT_EQ (linked.second[(size_t) i], at (key.r, i)) << i;
        EXPECT_EQ (dual.stages.fets[0].first[(size_t) i], at (key.l, i)) << i;
        EXPECT_EQ (dual.stages.fets[1].first[(size_t) i], at (key.r, i)) << i;
        // The key is encoded like the main signal, halving sum and difference, so each unit is
        // keyed by the same component it compresses.
        EXPECT_EQ (midSide.stages.fets[0].first[(size_t) i], (at (key.l, i) + at (key.r, i)) * 0.5f) << i;
        EXPECT_EQ (midSide.stages.fets[1].first[(size_t) i], (at (key.l, i) - at (key.r, i)) * 0.5f) << i;
        // A unit running one channel is handed that channel's line alone.
        EXPECT_EQ (dual.stages.fets[1].second[(size_t) i], -1.0f);
    }
}

// With the compressor first, the mids' delay comes after it, so the key needs no delay to stay in
// step with the main signal. The total latency is the same in either order.
TEST (EngineKey, FetFirstHandsTheKeyUndelayed)
{
    const KeyLines key;
    auto e = probeEngine (RoutingMode::dual, true);
    EXPECT_EQ (e.keyDelay(), 0);
    runProbe (e, key.l.data(), key.r.data());
    for (int i = 0; i < length; i += 101)
        EXPECT_EQ (e.stages.fets[1].first[(size_t) i], key.r[(size_t) i]) << i;
    EXPECT_EQ (e.getLatency(), DelayStage {}.delay); // the key adds nothing to it
}

// A mono key keys both sets in every mode, M/S included (its side would be silence).
TEST (EngineKey, MonoKeyFeedsBothSets)
{
    const KeyLines key;
    const int delay = DelayStage {}.delay;
    for (auto mode : { RoutingMode::dual, RoutingMode::midSide })
    {
        auto e = probeEngine (mode);
        runProbe (e, key.l.data(), nullptr);
        // Both units expect the left line at full level, not halved by an M/S encode. With a delay
        // of 7, sample 1000 expects 994.
        for (int unit = 0; unit < 2; ++unit)
            EXPECT_EQ (e.stages.fets[(size_t) unit].first[1000], key.l[(size_t) (1000 - delay)]) << (int) mode << unit;
    }
    auto mono = probeEngine (RoutingMode::stereo, false, 1);
    runProbe (mono, key.l.data(), nullptr, 1);
    EXPECT_EQ (mono.stages.fets[ProbeEngine::Bank::stereoFetUnit].first[1000], key.l[(size_t) (1000 - delay)]);
    // A mono main signal hears a stereo key's mix.
    auto mixed = probeEngine (RoutingMode::stereo, false, 1);
    runProbe (mixed, key.l.data(), key.r.data(), 1);
    const auto& heard = mixed.stages.fets[ProbeEngine::Bank::stereoFetUnit];
    // With a delay of 7 the mix at sample 1000 is (994 - 497) / 2 = 248.5. One main channel means
    // one key line, so the second is null.
    EXPECT_EQ (heard.first[1000], (key.l[(size_t) (1000 - delay)] + key.r[(size_t) (1000 - delay)]) * 0.5f);
    EXPECT_EQ (heard.second[1000], -1.0f);
}

// The settings ask for the external key throughout; the presence of key pointers alone flips what
// the units are told. The second run shows that the flag returns on a later block without another
// prepare().
TEST (EngineKey, WithoutAKeyTheUnitsAreAskedForTheirOwnSignal)
{
    auto e = probeEngine (RoutingMode::dual);
    runProbe (e, nullptr, nullptr);
    EXPECT_FALSE (e.stages.fets[0].externalAsked);
    EXPECT_FALSE (e.stages.fets[1].externalAsked);
    EXPECT_EQ (e.stages.fets[0].first[100], -1.0f);
    const KeyLines key;
    runProbe (e, key.l.data(), key.r.data());
    EXPECT_TRUE (e.stages.fets[0].externalAsked);
    EXPECT_TRUE (e.stages.fets[1].externalAsked);
}

// A key of non-finite and absurd samples reaches the units as silence, like such main input.
TEST (EngineKey, NonFiniteAndHugeKeySamplesAreSilence)
{
    // Three kinds of bad sample interleave: NaN at odd indices, 1.0e6 at multiples of four and
    // infinity at the other even ones.
    std::vector<float> bad ((size_t) length, std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < length; i += 2)
        bad[(size_t) i] = i % 4 == 0 ? 1.0e6f : std::numeric_limits<float>::infinity();
    auto e = probeEngine (RoutingMode::dual, true);
    runProbe (e, bad.data(), bad.data());
    for (float v : e.stages.fets[0].first)
        ASSERT_EQ (v, 0.0f);
}

// The real engine: a loud key on a quiet main signal.
struct KeyedEngine
{
    DspEngine engine;
    // run() processes l and r in place, so afterwards they hold the output, while keyL and keyR
    // serve as the key.
    std::vector<float> l, r, keyL, keyR;

    explicit KeyedEngine (RoutingMode mode, bool external)
        : l (main())
        , r (main())
        , keyL (loudKey())
        , keyR (loudKey())
    {
        auto& s = engine.settings;
        s.mode = (int32_t) mode;
        for (auto& c : s.channels)
        {
            c.filterOn = c.shelvesOn = c.midsOn = false;
            c.fetOn = true;
            c.fetCore.input = 0.35;
            c.fetKey.externalKey = external;
        }
        engine.prepare (fs, 2);
    }

    // The key's amplitude is 18 times the main signal's, about 25 dB above it, so the two sources
    // lead to clearly different gain reduction.
    static std::vector<float> main() { return tone (0.05, 220.0); }
    static std::vector<float> loudKey() { return tone (0.9, 60.0); }
    static std::vector<float> tone (double amplitude, double hz)
    {
        std::vector<float> x ((size_t) (fs / 2));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (float) (amplitude * std::sin (2.0 * pi * hz * (double) i / fs));
        return x;
    }

    // Processes [from, to), or up to the end when `to` is negative, so a second call can carry on
    // with changed settings. The key pointers advance with the block to keep key and signal
    // aligned. A full run of 24000 samples is 46 blocks of 512 and one of 448.
    void run (bool withKey, int from = 0, int to = -1)
    {
        const int end = to < 0 ? (int) l.size() : to;
        for (int done = from; done < end; done += 512)
        {
            const int n = std::min (512, end - done);
            float* ch[2] { l.data() + done, r.data() + done };
            engine.setKey (withKey ? keyL.data() + done : nullptr, withKey ? keyR.data() + done : nullptr);
            engine.process (ch, 2, n);
        }
    }

    // Peak over the last tenth.
    float tailPeak() const
    {
        float peak = 0.0f;
        for (size_t i = l.size() * 9 / 10; i < l.size(); ++i)
            peak = std::max ({ peak, std::abs (l[i]), std::abs (r[i]) });
        return peak;
    }
};

TEST (EngineKey, LoudExternalKeyCompressesTheQuietMainSignalInEveryMode)
{
    for (auto mode : { RoutingMode::stereo, RoutingMode::dual, RoutingMode::midSide })
    {
        KeyedEngine internal (mode, false), external (mode, true), unkeyed (mode, true);
        internal.run (true);
        external.run (true);
        unkeyed.run (false); // External without a key: the internal key
        // The internal run has the same settings apart from the key source, so the ratio isolates
        // the key's effect. Below -6 dB means a tail peak under about half the internal one.
        const double reductionDb = 20.0 * std::log10 (external.tailPeak() / internal.tailPeak());
        EXPECT_LT (reductionDb, -6.0) << (int) mode;
        EXPECT_EQ (unkeyed.l, internal.l) << (int) mode;
        EXPECT_EQ (unkeyed.r, internal.r) << (int) mode;
    }
}

// With the internal key chosen a given key changes no bit of the output.
TEST (EngineKey, InternalIgnoresAGivenKeyBitForBit)
{
    KeyedEngine keyed (RoutingMode::dual, false), plain (RoutingMode::dual, false);
    keyed.run (true);
    plain.run (false);
    EXPECT_EQ (keyed.l, plain.l);
    EXPECT_EQ (keyed.r, plain.r);
}

// Switching the source mid-signal crossfades, both ways and when the host stops giving the key:
// no step between two samples exceeds the largest of the steady signal before and after.
TEST (EngineKey, SwitchingTheSourceDoesNotClick)
{
    enum Change
    {
        toExternal,
        toInternal,
        keyRemoved
    };
    for (auto change : { toExternal, toInternal, keyRemoved })
    {
        // toExternal starts on the internal key and the other two on the external one. At the
        // halfway point toInternal clears the setting, while keyRemoved leaves it set and passes
        // null pointers instead.
        KeyedEngine e (RoutingMode::stereo, change != toExternal);
        const int half = (int) e.l.size() / 2, end = (int) e.l.size();
        e.run (true, 0, half);
        for (auto& c : e.engine.settings.channels)
            c.fetKey.externalKey = change != toInternal;
        e.run (change != keyRemoved, half, end);

        const auto largestStep = [&] (int from, int to) {
            float step = 0.0f;
            for (int i = from; i + 1 < to; ++i)
                step = std::max (step, std::abs (e.l[(size_t) i + 1] - e.l[(size_t) i]));
            return step;
        };
        // With 24000 samples the steady windows are 7904 to 12000 and 19904 to 24000, and the
        // stretch between them is searched for a click. The 1.25 leaves room for a slightly
        // steeper step during the crossfade.
        const float steady = std::max (largestStep (half - 4096, half), largestStep (end - 4096, end));
        EXPECT_LT (largestStep (half, end - 4096), steady * 1.25f) << change;
    }
}

TEST (EngineKey, KeyedBlocksDoNotAllocate)
{
    KeyedEngine e (RoutingMode::midSide, true);
    // Four blocks run before counting starts, so work done on first use is not counted; the next
    // twelve must allocate nothing.
    e.run (true, 0, 2048);
    AllocationScope scope;
    e.run (true, 2048, 8192);
    EXPECT_EQ (scope.finish(), 0);
}
} // namespace
