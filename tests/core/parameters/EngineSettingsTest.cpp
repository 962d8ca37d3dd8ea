/*
 * Checks how raw float parameter values become engine settings. Each test starts from the channel
 * defaults, overwrites a few raw values, calls sync() and reads the result, sometimes twice to see
 * a switch take effect. The cases cover scaling, clamping, rounding, fallback for non-finite
 * values and settings that override one another.
 */
#include "core/parameters/EngineSettings.h"
#include "core/parameters/ParameterTable.h"

#include <gtest/gtest.h>

#include <limits>

using namespace korvel;

namespace
{
struct SyncFixture : ::testing::Test
{
    RawParamValues raw;
    // Serves twice: as the starting raw channel values and as the fallback handed to
    // syncEngineSettings for values that are not finite.
    std::array<std::array<float, numChannelParams>, 2> defaults {};
    EngineSettings out;

    void SetUp() override
    {
        for (auto& set : defaults)
            for (size_t i = 0; i < set.size(); ++i)
                set[i] = (float) channelParamSpecs[i].defaultValue;
        raw.channel = defaults;
        // Engine values start at zero, not at their table defaults, and no engine defaults are
        // passed to the sync.
        raw.engine.fill (0.0f);
    }
    void sync() { syncEngineSettings (raw, defaults, out); }
};
} // namespace

TEST_F (SyncFixture, ShelfKnobsAreGatedByTheirSwitches)
{
    // A reference into raw, so values changed after the first sync() are picked up by the next
    // one.
    auto& v = raw.channel[0];
    v[cp::lfBoost] = 5.0f;
    v[cp::lfAtten] = 10.0f;
    v[cp::hfBoost] = 2.5f;
    v[cp::hfBw] = 7.0f;
    v[cp::hfAtten] = 20.0f; // beyond range: clamped
    v[cp::inShelf] = 0.0f;
    sync();
    const auto& p = out.channels[0];
    EXPECT_EQ (p.shelf.lfBoost, 0.0);
    EXPECT_EQ (p.shelf.lfAtten, 0.0);
    // Knobs run from 0 to 10 and settings from 0 to 1, so 2.5 becomes 0.25. The attenuation of 20
    // would become 2.0 without the clamp.
    EXPECT_DOUBLE_EQ (p.shelf.hfBoost, 0.25);
    EXPECT_DOUBLE_EQ (p.shelf.hfBandwidth, 0.7);
    EXPECT_DOUBLE_EQ (p.shelf.hfAtten, 1.0);
    EXPECT_TRUE (p.shelvesOn); // "in_high" still on

    v[cp::inHigh] = 0.0f;
    sync();
    EXPECT_FALSE (out.channels[0].shelvesOn);
    EXPECT_EQ (out.channels[0].shelf.hfBoost, 0.0);
    // The switch zeroes the boost but leaves the bandwidth at its knob value, since bandwidth has
    // no effect of its own to turn off.
    EXPECT_DOUBLE_EQ (out.channels[0].shelf.hfBandwidth, 0.7);
}

TEST_F (SyncFixture, NonFiniteValuesFallBackToDefaults)
{
    raw.channel[1][cp::highCut] = std::numeric_limits<float>::quiet_NaN();
    raw.channel[1][cp::fetMix] = std::numeric_limits<float>::infinity();
    raw.engine[ep::outDb] = std::numeric_limits<float>::infinity();
    raw.engine[ep::mode] = std::numeric_limits<float>::quiet_NaN();
    sync();
    EXPECT_EQ (out.channels[1].cut.highCutIndex, 10);
    EXPECT_DOUBLE_EQ (out.channels[1].fetKey.mix, 1.0);
    // An infinite output level has to end as 0 dB, not at the top of the knob's range.
    EXPECT_EQ (out.outputDb, 0.0);
    EXPECT_EQ (out.mode, 0);
}

TEST_F (SyncFixture, KeySettingsMapping)
{
    auto& v = raw.channel[0];
    v[cp::fetScf] = 1.0f;
    v[cp::fetScfHz] = 5000.0f;
    v[cp::fetKeyHpSlope] = 2.0f;
    v[cp::fetKeyLpSlope] = 0.4f;
    v[cp::fetKeyBlQ] = 0.1f;
    v[cp::fetKeyLsDb] = -30.0f;
    v[cp::fetMix] = 55.0f;
    v[cp::fetRatio] = 3.6f;
    sync();
    const auto& k = out.channels[0].fetKey;
    EXPECT_DOUBLE_EQ (k.scfHz, 2000.0);
    // Slope values are choice numbers, rounded before the lookup: 2 gives 24 dB per octave, and
    // 0.4 rounds to choice 0, which gives 6. The ratio of 3.6 rounds up to 4 in the same way.
    EXPECT_EQ (k.hpSlope, 24);
    EXPECT_EQ (k.lpSlope, 6);
    EXPECT_DOUBLE_EQ (k.blQ, 0.3);
    EXPECT_DOUBLE_EQ (k.lsDb, -18.0);
    EXPECT_NEAR (k.mix, 0.55, 1e-7);
    EXPECT_EQ (out.channels[0].fetCore.ratio, 4);

    v[cp::fetScf] = 0.0f;
    sync();
    // A frequency of 0 stands for the filter being off, although the raw knob still holds 5000.
    EXPECT_EQ (out.channels[0].fetKey.scfHz, 0.0);
}

TEST_F (SyncFixture, SoloChoiceMapsToStagesAndFiltersSoloForcesDelta)
{
    struct Case
    {
        float solo;
        int section;
    };
    // Choices 3, 5 and 6 solo a frequency band and not a section, so they give -1 like "off". The
    // out-of-range 9 gives -1 too.
    for (auto c : { Case { 0, -1 }, Case { 1, 0 }, Case { 2, 1 }, Case { 3, -1 }, Case { 4, 3 }, Case { 5, -1 }, Case { 6, -1 }, Case { 9, -1 } })
    {
        raw.engine[ep::solo] = c.solo;
        // Set to non-neutral values on each turn, so that the filters solo is seen to override
        // both the output level and the match switch.
        raw.engine[ep::outDb] = 6.0f;
        raw.engine[ep::match] = 1.0f;
        sync();
        EXPECT_EQ (out.soloSection, c.section) << c.solo;
        const bool filters = c.section == 0;
        EXPECT_EQ (out.delta, filters);
        EXPECT_EQ (out.match, ! filters);
        EXPECT_EQ (out.outputDb, filters ? 0.0 : 6.0);
    }
}

// The parameters' defaults and the stages' default settings are one set of facts.
TEST_F (SyncFixture, DefaultParameterValuesGiveTheDefaultChannelSettings)
{
    sync();
    const ChannelParams expected;
    for (const auto& p : out.channels)
    {
        // The comparison goes field by field, so a field added to the channel settings is only
        // covered once it has a line here.
        EXPECT_EQ (p.filterOn, expected.filterOn);
        EXPECT_EQ (p.shelvesOn, expected.shelvesOn);
        EXPECT_EQ (p.midsOn, expected.midsOn);
        EXPECT_EQ (p.fetOn, expected.fetOn);
        EXPECT_EQ (p.cut.lowCutIndex, expected.cut.lowCutIndex);
        EXPECT_EQ (p.cut.highCutIndex, expected.cut.highCutIndex);
        EXPECT_EQ (p.cut.eqIn, expected.cut.eqIn);
        EXPECT_EQ (p.shelf.lfFreqIndex, expected.shelf.lfFreqIndex);
        EXPECT_EQ (p.shelf.hfFreqIndex, expected.shelf.hfFreqIndex);
        EXPECT_EQ (p.shelf.hfAttenFreqIndex, expected.shelf.hfAttenFreqIndex);
        EXPECT_EQ (p.shelf.lfBoost, expected.shelf.lfBoost);
        EXPECT_EQ (p.shelf.hfBandwidth, expected.shelf.hfBandwidth);
        EXPECT_EQ (p.shelf.eqIn, expected.shelf.eqIn);
        EXPECT_EQ (p.mid.lmFreqIndex, expected.mid.lmFreqIndex);
        EXPECT_EQ (p.mid.dipFreqIndex, expected.mid.dipFreqIndex);
        EXPECT_EQ (p.mid.hmFreqIndex, expected.mid.hmFreqIndex);
        EXPECT_EQ (p.mid.eqIn, expected.mid.eqIn);
        // The compressor knobs' defaults pass through the parameters' float values.
        EXPECT_FLOAT_EQ ((float) p.fetCore.input, (float) expected.fetCore.input);
        EXPECT_FLOAT_EQ ((float) p.fetCore.output, (float) expected.fetCore.output);
        EXPECT_FLOAT_EQ ((float) p.fetCore.attack, (float) expected.fetCore.attack);
        EXPECT_FLOAT_EQ ((float) p.fetCore.release, (float) expected.fetCore.release);
        EXPECT_EQ (p.fetCore.ratio, expected.fetCore.ratio);
        EXPECT_TRUE (p.fetKey == expected.fetKey);
    }
}
