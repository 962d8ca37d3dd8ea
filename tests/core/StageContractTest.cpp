// What every equaliser stage promises the engine, checked on each stage type through the
// engine's own settings binding: real-time safety while settings move, bad input acting as
// silence, and copies that continue exactly where the original was.

#include "AllocationCounter.h"
#include "core/engine/StageSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvel
{
namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 256;

std::vector<float> program (int n, int offset = 0)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (0.3 * std::sin (0.031 * (i + offset)) + 0.1 * std::sin (0.47 * (i + offset)));
    return x;
}

// Settings that move every stage's controls, one step per block.
ChannelParams movingSettings (int step)
{
    ChannelParams p;
    p.cut.lowCutIndex = step % 11;
    p.cut.highCutIndex = 10 - step % 7;
    p.cut.eqIn = step % 5 != 0;
    p.shelf.lfFreqIndex = step % 4;
    p.shelf.hfFreqIndex = (step / 2) % 7;
    p.shelf.hfAttenFreqIndex = step % 3;
    p.shelf.lfBoost = (step % 7) / 6.0;
    p.shelf.lfAtten = (step % 3) / 2.0;
    p.shelf.hfBoost = (step % 5) / 4.0;
    p.shelf.hfBandwidth = (step % 4) / 3.0;
    p.shelf.hfAtten = (step % 6) / 5.0;
    p.shelf.eqIn = step % 11 != 0;
    p.mid.lmFreqIndex = step % 5;
    p.mid.dipFreqIndex = (step * 3) % 11;
    p.mid.hmFreqIndex = (step / 3) % 5;
    p.mid.lmPeak = (step % 4) / 3.0;
    p.mid.dipAmount = (step % 5) / 4.0;
    p.mid.hmPeak = (step % 3) / 2.0;
    p.mid.eqIn = step % 13 != 0;
    return p;
}

template <class Stage>
void run (Stage& s, const ChannelParams& p, std::vector<float>& x)
{
    for (size_t start = 0; start < x.size(); start += blockSize)
    {
        applyStageSettings (s, p);
        s.process (x.data() + start, (int) std::min<size_t> (blockSize, x.size() - start));
    }
}

template <class Stage>
struct StageContract : ::testing::Test
{
    Stage stage;

    void SetUp() override
    {
        applyStageSettings (stage, ChannelParams {});
        stage.prepare (fs);
    }
};

using StageTypes = ::testing::Types<FilterSection, ShelfSection, MidSection>;
TYPED_TEST_SUITE (StageContract, StageTypes);

TYPED_TEST (StageContract, MovingSettingsNeverAllocate)
{
    auto x = program (blockSize);
    test::AllocationScope scope;
    for (int step = 0; step < 60; ++step)
    {
        applyStageSettings (this->stage, movingSettings (step));
        this->stage.process (x.data(), step % 2 == 0 ? blockSize : 100);
    }
    EXPECT_EQ (scope.finish(), 0);
}

// Non-finite samples and samples of 10000 or more act as silence; 9999 is still signal, and the
// stage keeps working after them.
TYPED_TEST (StageContract, BadSamplesActAsSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e5f, -10000.0f, 3e38f };
    auto input = program (4800);
    auto cleaned = input;
    for (size_t i = 0; i < std::size (bad); ++i)
    {
        input[100 + 97 * i] = bad[i];
        cleaned[100 + 97 * i] = 0.0f;
    }
    input[2000] = cleaned[2000] = 9999.0f;

    ChannelParams settings = movingSettings (3);
    settings.cut.eqIn = settings.shelf.eqIn = settings.mid.eqIn = true;
    TypeParam twin;
    applyStageSettings (twin, ChannelParams {});
    twin.prepare (fs);
    run (this->stage, settings, input);
    run (twin, settings, cleaned);

    double tailEnergy = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (input[i])) << i;
        ASSERT_EQ (input[i], cleaned[i]) << i;
        if (i > 4000)
            tailEnergy += (double) input[i] * input[i];
    }
    EXPECT_GT (tailEnergy, 1.0);
}

TYPED_TEST (StageContract, CopyMidGlideContinuesIdentically)
{
    auto first = program (2048);
    run (this->stage, ChannelParams {}, first);
    auto glideStart = program (700, 2048);
    run (this->stage, movingSettings (5), glideStart); // leaves the glides under way

    TypeParam copy;
    copy.prepare (96000.0); // a different state throughout, overwritten by the copy
    copy = this->stage;
    auto a = program (4800, 2748);
    auto b = a;
    run (this->stage, movingSettings (5), a);
    run (copy, movingSettings (5), b);
    EXPECT_EQ (a, b);
}
} // namespace
} // namespace korvel
