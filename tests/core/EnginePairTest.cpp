#include "TestStages.h"
#include "core/engine/DspEngine.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

// The engine runs both channels' instances of an equaliser stage together while both are switched
// in and settled, and each channel alone while either fades.

using namespace korvel;
using namespace korvel::test;

namespace
{
constexpr double fs = 48000.0;

// Doubles the signal; counts how it was asked to.
struct PairCountStage
{
    int single = 0;
    int paired = 0;
    void prepare (double) {}
    void reset() {}
    void process (float* x, int n)
    {
        ++single;
        for (int i = 0; i < n; ++i)
            x[i] *= 2.0f;
    }
    static void processPair (PairCountStage& a, PairCountStage& b, float* x, float* y, int n)
    {
        ++a.paired;
        ++b.paired;
        for (int i = 0; i < n; ++i)
        {
            x[i] *= 2.0f;
            y[i] *= 2.0f;
        }
    }
};
void applyStageSettings (PairCountStage&, const ChannelParams&) {}

using PairEngine = DspEngineT<PairCountStage, MarkStage<0>, MarkStage<0>, PassFet>;

void onlyFilters (EngineSettings& s)
{
    for (auto& c : s.channels)
    {
        c.filterOn = true;
        c.shelvesOn = c.midsOn = c.fetOn = false;
    }
}

std::vector<float> sine (int n, double hz)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (0.8 * std::sin (2.0 * pi * hz * i / fs));
    return x;
}
} // namespace

TEST (EnginePairs, SettledChannelsRunTogetherFadingOnesAlone)
{
    PairEngine e;
    onlyFilters (e.settings);
    e.settings.mode = 1; // Dual L/R
    e.prepare (fs, 2);

    std::vector<float> l (512, 1.0f), r (512, 1.0f);
    float* ch[2] { l.data(), r.data() };
    e.process (ch, 2, 512);
    EXPECT_GT (e.stages.filters[0].paired, 0);
    EXPECT_EQ (e.stages.filters[0].single + e.stages.filters[1].single, 0);
    EXPECT_EQ (l[100], 2.0f);
    EXPECT_EQ (r[100], 2.0f);

    // The right channel's section fades out over 50 ms: each channel alone, the left still doubled.
    e.settings.channels[1].filterOn = false;
    const int pairedBefore = e.stages.filters[0].paired;
    std::fill (l.begin(), l.end(), 1.0f);
    std::fill (r.begin(), r.end(), 1.0f);
    e.process (ch, 2, 512);
    EXPECT_EQ (e.stages.filters[0].paired, pairedBefore);
    EXPECT_GT (e.stages.filters[0].single, 0);
    EXPECT_GT (e.stages.filters[1].single, 0);
    EXPECT_EQ (l[300], 2.0f);
    EXPECT_GT (r[300], 1.0f);
    EXPECT_LT (r[300], 2.0f);
}

TEST (EnginePairs, MonoNeverPairs)
{
    PairEngine e;
    onlyFilters (e.settings);
    e.prepare (fs, 1);
    std::vector<float> x (256, 1.0f);
    float* ch[2] { x.data(), x.data() };
    e.process (ch, 1, 256);
    EXPECT_EQ (e.stages.filters[0].paired, 0);
    EXPECT_GT (e.stages.filters[0].single, 0);
    EXPECT_EQ (x[10], 2.0f);
}

// In Dual L/R each channel keeps its own settings and designs through the paired stages: each
// output equals the same channel's run in Stereo mode with that channel's settings on both sides.
TEST (EnginePairs, DualChannelsMatchTheirOwnStereoRuns)
{
    ChannelParams left, right;
    for (auto* p : { &left, &right })
    {
        p->filterOn = p->shelvesOn = p->midsOn = true;
        p->fetOn = false;
    }
    left.shelf.lfBoost = 0.6;
    left.mid.hmPeak = 0.7;
    right.shelf.hfAtten = 0.8;
    right.mid.dipAmount = 0.9;
    right.cut.lowCutIndex = 2;

    const int n = 4000;
    const auto inL = sine (n, 180.0), inR = sine (n, 2500.0);

    auto render = [&] (int mode, const ChannelParams& a, const ChannelParams& b, const std::vector<float>& x,
                       const std::vector<float>& y, ChannelParams glideTo, int channelGliding) {
        auto e = std::make_unique<DspEngine>();
        e->settings.mode = mode;
        e->settings.channels = { a, b };
        e->prepare (fs, 2);
        std::vector<float> l = x, r = y;
        for (int start = 0; start < n; start += 300)
        {
            if (start == 1200 && channelGliding >= 0)
                e->settings.channels[(size_t) channelGliding] = glideTo;
            float* ch[2] { l.data() + start, r.data() + start };
            e->process (ch, 2, std::min (300, n - start));
        }
        return std::make_pair (l, r);
    };

    // The right channel glides to new settings partway, in both runs.
    ChannelParams rightLater = right;
    rightLater.shelf.hfAtten = 0.2;
    rightLater.mid.lmPeak = 0.5;

    const auto dual = render (1, left, right, inL, inR, rightLater, 1);
    const auto stereoLeft = render (0, left, left, inL, inL, left, -1);
    const auto stereoRight = render (0, right, right, inR, inR, rightLater, 0);

    EXPECT_EQ (0, std::memcmp (dual.first.data(), stereoLeft.first.data(), n * sizeof (float)));
    EXPECT_EQ (0, std::memcmp (dual.second.data(), stereoRight.second.data(), n * sizeof (float)));
}
