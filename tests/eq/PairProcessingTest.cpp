#include "AllocationCounter.h"
#include "TestSignals.h"

#include "core/engine/StageSettings.h"
#include "core/parameters/ChannelParams.h"
#include "eq/cut/FilterSection.h"
#include "eq/mid/MidSection.h"
#include "eq/shelf/ShelfSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

// The equaliser stages run two channels' instances together; each channel's output must be the
// one its instance gives alone, bit for bit, whatever the two channels' settings.

namespace korvel
{
namespace
{
constexpr double fs = 48000.0;

ChannelParams shelfBoosts()
{
    ChannelParams p;
    p.shelf.lfBoost = 0.7;
    p.shelf.hfBoost = 0.5;
    p.shelf.hfBandwidth = 0.3;
    p.shelf.hfFreqIndex = 4;
    return p;
}

ChannelParams shelfCuts()
{
    ChannelParams p;
    p.shelf.lfAtten = 0.8;
    p.shelf.hfAtten = 0.6;
    p.shelf.lfFreqIndex = 3;
    return p;
}

ChannelParams lowCut()
{
    ChannelParams p;
    p.cut.lowCutIndex = 3;
    return p;
}

ChannelParams bothCuts()
{
    ChannelParams p;
    p.cut.lowCutIndex = 1;
    p.cut.highCutIndex = 4;
    return p;
}

ChannelParams midPeaks()
{
    ChannelParams p;
    p.mid.lmPeak = 0.8;
    p.mid.hmPeak = 0.4;
    p.mid.hmFreqIndex = 3;
    return p;
}

ChannelParams midDip()
{
    ChannelParams p;
    p.mid.dipAmount = 0.9;
    p.mid.dipFreqIndex = 7;
    return p;
}

// Loud enough to reach the amplifiers' nonlinear parts, with a non-finite and an oversized
// sample that the input guards turn into silence.
std::vector<float> signal (double hz, int length)
{
    auto x = test::sine (length, 0.9, hz, fs);
    x[700] = std::numeric_limits<float>::quiet_NaN();
    x[1500] = 20000.0f;
    return x;
}

struct Change
{
    int atBlock;
    int channel;
    ChannelParams params;
};

struct Case
{
    const char* name;
    ChannelParams first, second;
    std::vector<Change> changes; // pushed before the given block
    bool followLeader;           // the second instance takes the first one's designs, as in the engine
    int resetSecondAtBlock;      // the second instance alone is reset (-1: never), so their ticks fall apart
};

// Irregular blocks, so that control ticks fall inside them.
constexpr int blockSizes[] { 32, 17, 100, 512, 3, 64, 45, 250, 32, 96 };

template <class Stage>
struct Pair
{
    Stage a, b;
};

template <class Stage>
void runCase (const Case& c)
{
    Pair<Stage> together, alone;
    ChannelParams params[2] { c.first, c.second };
    for (auto* p : { &together, &alone })
    {
        applyStageSettings (p->a, params[0]);
        applyStageSettings (p->b, params[1]);
        p->a.prepare (fs);
        p->b.prepare (fs);
        // The instances run alone design everything themselves: the reference owes nothing to
        // what the follower takes from its leader.
        if (c.followLeader && p == &together)
            p->b.followDesignsOf (&p->a);
    }

    const int length = 6000;
    auto first = signal (220.0, length);
    auto second = signal (3100.0, length);
    auto firstAlone = first, secondAlone = second;

    int start = 0;
    for (int block = 0; start < length; ++block)
    {
        for (const auto& change : c.changes)
            if (change.atBlock == block)
                params[change.channel] = change.params;
        if (block == c.resetSecondAtBlock)
        {
            together.b.reset();
            alone.b.reset();
        }
        const int n = std::min (blockSizes[(size_t) block % std::size (blockSizes)], length - start);
        for (auto* p : { &together, &alone })
        {
            applyStageSettings (p->a, params[0]);
            applyStageSettings (p->b, params[1]);
        }
        Stage::processPair (together.a, together.b, first.data() + start, second.data() + start, n);
        alone.a.process (firstAlone.data() + start, n);
        alone.b.process (secondAlone.data() + start, n);
        start += n;
    }

    EXPECT_EQ (0, std::memcmp (first.data(), firstAlone.data(), first.size() * sizeof (float))) << c.name << ": first channel";
    EXPECT_EQ (0, std::memcmp (second.data(), secondAlone.data(), second.size() * sizeof (float))) << c.name << ": second channel";
}

// The same network with the amplifier's own value moved, EQ out (the tilt), so that one
// channel's amplifier glides while the other's stays.
ChannelParams ampMoved (ChannelParams p)
{
    p.shelf.eqIn = false;
    return p;
}

std::vector<Case> cases (const ChannelParams& x, const ChannelParams& y)
{
    return {
        { "first amplifier glides alone", x, y, { { 3, 0, ampMoved (x) } }, false, -1 },
        { "same settings, following", x, x, {}, true, -1 },
        { "own settings per channel", x, y, {}, false, -1 },
        { "second glides to other settings", x, y, { { 3, 1, x } }, true, -1 },
        { "both glide in opposite directions", x, y, { { 2, 0, y }, { 2, 1, x } }, false, -1 },
        { "second reset alone, ticks apart", x, x, { { 4, 1, y } }, true, 2 },
    };
}

TEST (PairProcessing, CutFiltersMatchEachChannelAlone)
{
    for (const auto& c : cases (lowCut(), bothCuts()))
        runCase<FilterSection> (c);
    auto eqOut = bothCuts();
    eqOut.cut.eqIn = false;
    runCase<FilterSection> ({ "second crossfades out while the first glides", lowCut(), bothCuts(), { { 3, 0, bothCuts() }, { 3, 1, eqOut } }, false, -1 });
}

TEST (PairProcessing, ShelvesMatchEachChannelAlone)
{
    for (const auto& c : cases (shelfBoosts(), shelfCuts()))
        runCase<ShelfSection> (c);
}

TEST (PairProcessing, MidsMatchEachChannelAlone)
{
    for (const auto& c : cases (midPeaks(), midDip()))
        runCase<MidSection> (c);
}

template <class Stage>
int allocationsWhileGliding (const ChannelParams& x, const ChannelParams& y)
{
    Pair<Stage> p;
    applyStageSettings (p.a, x);
    applyStageSettings (p.b, x);
    p.a.prepare (fs);
    p.b.prepare (fs);
    auto first = signal (220.0, 4096), second = signal (880.0, 4096);

    test::AllocationScope scope;
    applyStageSettings (p.a, y);
    for (int start = 0; start < 4096; start += 512)
        Stage::processPair (p.a, p.b, first.data() + start, second.data() + start, 512);
    return scope.finish();
}

TEST (PairProcessing, NeverAllocates)
{
    EXPECT_EQ (allocationsWhileGliding<FilterSection> (lowCut(), bothCuts()), 0);
    EXPECT_EQ (allocationsWhileGliding<ShelfSection> (shelfBoosts(), shelfCuts()), 0);
    EXPECT_EQ (allocationsWhileGliding<MidSection> (midPeaks(), midDip()), 0);
}

} // namespace
} // namespace korvel
