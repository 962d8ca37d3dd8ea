/*
 * Pins the numeric behaviour of the compressor's parameters, knob tapers, grids, make-up curve and
 * output stage against literal values. The parameter tests build one struct from bare defaults and
 * one by ordinary construction, then compare them by name, by element and by bytes. The table
 * tests rebuild expected values from listed points and probe knots, midpoints, out-of-range input
 * and, in places, NaN. The last test drives the waveshaper with a sine and measures its harmonics.
 * Tests share no state, so they can run in any order.
 */
#include "dsp/MathConstants.h"
#include "fet/FetGainCell.h"
#include "fet/FetGrids.h"
#include "fet/FetModelParams.h"
#include "fet/FetTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

using namespace korvel;

namespace
{

// Compares bytes rather than values because unset fields hold NaN, and NaN never equals itself
// under ==. Two structs with the same NaN pattern therefore match, while 0.0 and -0.0 would
// differ.
bool sameBits (const FetModelParams& x, const FetModelParams& y)
{
    return std::memcmp (&x, &y, sizeof (FetModelParams)) == 0;
}

} // namespace

TEST (FetModelParams, OverrideListHas110DistinctRecognisedNames)
{
    ASSERT_EQ (fetOverrideCount(), 110);
    std::set<std::string> names;
    // Starting from the bare defaults makes the loop replay by hand what the ordinary constructor
    // does, so the two results can be compared after it.
    FetModelParams p { FetModelParams::DefaultsOnly {} };
    for (int i = 0; i < fetOverrideCount(); ++i)
    {
        const auto& o = fetOverrides()[i];
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate entry shows up.
        EXPECT_TRUE (names.insert (o.name).second) << o.name;
        EXPECT_TRUE (p.set (o.name, o.value)) << o.name;
        EXPECT_EQ (p.get (o.name), o.value) << o.name;
    }
    // Catches a default that construction changes outside the list, as well as an override it
    // skips or applies with another value.
    EXPECT_TRUE (sameBits (p, FetModelParams {}));
}

TEST (FetModelParams, ConstructionAppliesOverridesAndKeepsOtherDefaults)
{
    const FetModelParams p;
    const FetModelParams d { FetModelParams::DefaultsOnly {} };

    // The grid ends flat.
    EXPECT_EQ (p.lnRho[11], 4.879087015427644);
    EXPECT_EQ (p.lnRho[12], 4.879087015427644);
    // The bare default differs from 4.879087015427644, so the flat end asserted above comes from
    // construction and not from the defaults.
    EXPECT_EQ (d.lnRho[12], 4.7);

    // Rows with two equal numbers end construction at their default, such as kA0 at 1.0. Rows with
    // different numbers were moved, such as gapT from 0.096 to 0.0655.
    struct Case
    {
        const char* name;
        double defaultValue;
        double constructed;
    };
    // clang-format off
    const Case cases[] = {
        { "kA0", 1.0, 1.0 },          { "kTz0", 1.0, 1.0 },        { "kTz4", 1.0, 1.0 },
        { "kZ0", 1.0, 1.0 },          { "b0", 1.0, 1.0 },           { "railDb4", 42.98, 42.98 },
        { "v0", 0.0, 0.0 },           { "dv", 0.02, 0.02 },         { "capGrow", 0.08, 0.08 },
        { "clipGateDb", 3.0, 3.0 },   { "preSatU0", 24.0, 24.0 },   { "preFadeV5", 0.34, 0.34 },
        { "idle", 0.05, 0.04616370064247185 },
        { "a0", 0.0, 0.0 },
        { "a4", 0.11777, 0.059425720446766 },
        { "kA4", 2.5, 1.2369402200665032 },
        { "kTz2", 1.0, 1.1898139672520966 },
        { "kZ3", 1.0, 0.6323773806800256 },
        { "gapT", 0.096, 0.0655 },
        { "tauPkUpAll", 0.0, 0.0 },
        { "gapC11", 0.02, 0.006890646125353228 },
        { "rMax", 0.0, 5127843.650920118 },
        { "tauAmin", 0.00038, 6.380056841726062e-07 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Exact equality is intended: the literals carry enough digits to name one double, so a
        // changed last digit in a constant fails here.
        EXPECT_EQ (d.get (c.name), c.defaultValue) << c.name;
        EXPECT_EQ (p.get (c.name), c.constructed) << c.name;
    }

    // Every "All" field the list sets is no longer NaN; the ALL grid is complete.
    for (const char* name : { "kneeAll", "tauRmaxAll", "tauRminAll", "gamRAll", "tauAmaxAll", "tauAminAll",
                              "gamAAll", "dVtAll", "dI0All", "asymAll", "rMaxAll" })
    {
        // NaN means that the ALL mode has no value of its own, which is the state select turns
        // into a fallback to the normal constant.
        EXPECT_TRUE (std::isnan (d.get (name))) << name;
        EXPECT_TRUE (std::isfinite (p.get (name))) << name;
    }
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_TRUE (std::isnan (d.lnRhoAll[(size_t) i]));
        EXPECT_TRUE (std::isfinite (p.lnRhoAll[(size_t) i]));
    }

    // The ALL mode has no pre-saturation.
    EXPECT_TRUE (std::isnan (p.preSatU[1]));
    // The neighbouring field holds a number for the same mode, so the NaN marker has to be tested
    // on the field being read.
    EXPECT_EQ (p.preSatM[1], 5.0);
}

TEST (FetModelParams, SetterNameRules)
{
    // An indexed name needs a plain decimal index inside its family's range: gapC11 passes, while
    // gapC12 is too large, gapC07 has a leading zero and gapC+1 has a sign. A bare family name,
    // trailing characters and different letter case are refused too.
    struct Case
    {
        const char* name;
        bool accepted;
    };
    // clang-format off
    const Case cases[] = {
        { "kA0", true },        { "gapC11", true },      { "lnRho12", true },   { "lnRhoAll0", true },
        { "a4", true },         { "b0", true },          { "asym", true },      { "asymAll", true },
        { "kZb", true },        { "kZ4", true },         { "preSatU1", true },  { "clipN1", true },
        { "preFadeDb5", true }, { "railDb0", true },     { "v0", true },        { "clipGateDb", true },
        { "gapC12", false },    { "gapC07", false },     { "gapC00", false },   { "gapC", false },
        { "kA", false },        { "a", false },          { "lnRho13", false },  { "lnRhoAll13", false },
        { "a5", false },        { "kZ5", false },        { "gapC0011", false }, { "gapC-1", false },
        { "gapC+1", false },    { "gapC1x", false },     { "hScaleDb0", false },{ "hScaleV5", false },
        { "railDb", false },    { "", false },           { "idle ", false },    { "Idle", false },
        { "preSatU2", false },  { "tauX0", false },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // A fresh object per row keeps the value written by an accepted name from reaching the
        // next row.
        FetModelParams p;
        const FetModelParams before = p;
        EXPECT_EQ (p.set (c.name, 123.5), c.accepted) << c.name;
        if (c.accepted)
        {
            EXPECT_EQ (p.get (c.name), 123.5) << c.name;
        }
        else
        {
            // A refused name must leave the whole struct untouched, not merely return false.
            EXPECT_TRUE (sameBits (p, before)) << c.name;
        }
    }

    // Indexed names reach the right element; prefixes that contain another family's prefix stay apart.
    FetModelParams p;
    // Both digits have to be read: stopping after the first would write element 1 instead of 10.
    ASSERT_TRUE (p.set ("gapC10", -1.0));
    EXPECT_EQ (p.gapC[10], -1.0);
    EXPECT_EQ (p.gapC[11], 0.006890646125353228);
    // lnRhoAll3 also begins with lnRho, so the check on lnRho[3] shows that the longer family name
    // won.
    ASSERT_TRUE (p.set ("lnRhoAll3", 7.0));
    EXPECT_EQ (p.lnRhoAll[3], 7.0);
    EXPECT_EQ (p.lnRho[3], -0.6898044647842531);
    ASSERT_TRUE (p.set ("kZb", 2.0));
    EXPECT_EQ (p.kZb, 2.0);
    EXPECT_EQ (p.kZ[0], 1.0);
}

TEST (FetModelParams, SelectFallsBackToNormalConstant)
{
    const FetModelParams p;
    EXPECT_EQ (FetModelParams::select (true, p.tauRmax, p.tauRmaxAll), 1.181874012903462);
    EXPECT_EQ (FetModelParams::select (false, p.tauRmax, p.tauRmaxAll), 0.8528038986594949);
    // preSatU[1] is NaN, so even with the ALL flag set the result is the normal 24.0.
    EXPECT_EQ (FetModelParams::select (true, p.preSatU[0], p.preSatU[1]), 24.0);
}

TEST (FetTapers, DefaultKnobPositions)
{
    // Knob 0.199982 lies at 3.1997 on the sixteen intervals, so the value is about -12.81 + 0.1997
    // · 7.62 = -11.288 dB.
    EXPECT_NEAR (fetInputTaperDb (0.199982), -11.29, 0.005);
    // The unit's dry reference is 10^0.4481682987213135: the output taper at its default.
    EXPECT_NEAR (fetOutputTaperDb (0.625916), 20.0 * 0.4481682987213135, 1e-9);
    EXPECT_NEAR (std::pow (10.0, fetOutputTaperDb (0.625916) / 20.0), std::pow (10.0, 0.4481682987213135), 1e-12);
}

TEST (FetTapers, TablesFollowTheSeventeenPoints)
{
    const double in[17] = { -19.56, -17.96, -15.53, -12.81, -5.19, -3.13, -0.82, 5.23, 9.00,
                            12.87, 14.37, 15.96, 17.84, 21.97, 22.30, 22.36, 22.39 };
    const double out[17] = { -78.18, -70.14, -44.26, -34.97, -26.18, -18.11, -11.36, -5.39, 0.00,
                             4.95, 8.91, 12.57, 15.75, 18.31, 20.28, 21.66, 21.81 };
    struct Case
    {
        const float* table;
        const double* points;
        double (*taper) (double);
    };
    for (const auto& c : { Case { fetInputTaperTable(), in, fetInputTaperDb },
                           Case { fetOutputTaperTable(), out, fetOutputTaperDb } })
    {
        for (int i = 0; i < fetTaperSize; ++i)
        {
            // Entry i stands for knob i / 200, and 16 intervals span the knob. Entry 40 gives x =
            // 3.2, so for the input taper the line reads -12.81 + 0.2 · 7.62 = -11.286.
            const double x = i * 16.0 / 200.0;
            // The cap keeps k + 1 inside the 17 points: at x = 16 the interval stays 15 with a
            // fraction of 1, which yields the last point.
            const int k = std::min ((int) x, 15);
            const double linear = c.points[k] + (c.points[k + 1] - c.points[k]) * (x - k);
            EXPECT_NEAR (c.table[i], linear, 0.01) << i;
            EXPECT_EQ ((float) (std::round (c.table[i] * 1e4) / 1e4), c.table[i]) << i; // 4 decimals
            EXPECT_NEAR (c.taper (i / 200.0), c.table[i], 1e-12) << i;
        }
        // Knob points land on the listed values; out of range clamps.
        EXPECT_NEAR (c.taper (0.5), c.points[8], 1e-5);
        EXPECT_NEAR (c.taper (-3.0), c.points[0], 1e-5);
        EXPECT_NEAR (c.taper (7.0), c.points[16], 1e-5);
        // NaN must resolve to the first point, so a bad knob value gives the lowest level instead
        // of spreading NaN.
        EXPECT_NEAR (c.taper (std::nan ("")), c.points[0], 1e-5);
        // 0.0025 is half of the 0.005 entry spacing, so this checks linear interpolation in dB
        // between neighbouring entries.
        EXPECT_NEAR (c.taper (0.0025), 0.5 * ((double) c.table[0] + (double) c.table[1]), 1e-9);
    }
}

TEST (FetGrids, AttackSegmentAndReleaseColumn)
{
    // The attack knots are 0, 0.05, 0.1, 0.2 and so on to 1.0, giving segments 0 to 10. An inner
    // knot belongs to the segment below it: 0.5 is segment 5 with fraction 1, not segment 6 with
    // fraction 0.
    struct Case
    {
        double attack;
        int i;
        double fa;
    };
    // clang-format off
    const Case cases[] = {
        { -1.0, 0, 0.0 }, { 0.0, 0, 0.0 }, { 0.025, 0, 0.5 }, { 0.05, 0, 1.0 }, { 0.075, 1, 0.5 },
        { 0.15, 2, 0.5 }, { 0.5, 5, 1.0 }, { 0.95, 10, 0.5 }, { 1.0, 10, 1.0 }, { 3.0, 10, 1.0 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // -1 is outside the valid 0 to 1, so a call that forgot to write the fraction would fail
        // the check.
        double fa = -1.0;
        EXPECT_EQ (fetAttackSegment (c.attack, fa), c.i) << c.attack;
        EXPECT_NEAR (fa, c.fa, 1e-12) << c.attack;
    }
    const auto cell = fetGridCell (0.3, 1.0);
    // The release axis has even steps of 0.1, and its top end stays in column 9 with fraction 1 so
    // that column j + 1 still exists.
    EXPECT_EQ (cell.j, 9);
    EXPECT_NEAR (cell.fr, 1.0, 1e-12);
    EXPECT_EQ (fetGridCell (0.3, 0.35).j, 3);
    EXPECT_NEAR (fetGridCell (0.3, 0.35).fr, 0.5, 1e-12);
    EXPECT_EQ (fetGridCell (0.3, -2.0).j, 0);
}

TEST (FetGrids, HeadroomAndAllDetectorValues)
{
    // The last row passes ratio -1 and expects the 1.0519 of ratio 0, so a negative ratio must not
    // index before the table.
    struct Case
    {
        int ratio;
        double attack, release;
        double h;
    };
    // clang-format off
    const Case cases[] = {
        { 0, 0.0, 0.0, 1.0 },        { 0, 1.0, 1.0, 1.0519 },     { 1, 0.8, 0.3, 1.1281 },
        { 2, 0.05, 1.0, 0.9543 },    { 3, 0.6, 0.9, 1.0427 },     { 4, 1.0, 0.0, 2.0453 },
        { 4, 0.0, 1.0, 1.0 },        { 4, 0.9, 0.1, 2.0008 },     { 9, 0.0, 0.0, 1.5225 },
        { -1, 1.0, 1.0, 1.0519 },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_NEAR (fetHeadroom (c.ratio, c.attack, c.release), c.h, 1e-6) << c.ratio << " " << c.attack;

    // Bilinear inside a cell: attack 0.15, release 0.05 averages four entries of ratio 0.
    const double mean = 0.25 * (0.9752 + 0.9813 + 0.9782 + 0.984);
    // Both knobs sit halfway between grid points, so all four weights are 0.25 and the result is
    // 3.9187 / 4 = 0.979675.
    EXPECT_NEAR (fetHeadroom (0, 0.15, 0.05), mean, 1e-6);

    EXPECT_NEAR (fetAllDetectorGrid (0.5, 0.5), 0.98349, 1e-6);
    EXPECT_NEAR (fetAllDetectorGrid (1.0, 1.0), 1.03341, 1e-6);
    EXPECT_NEAR (fetAllDetectorGrid (0.0, 0.0), 1.00018, 1e-6);
    EXPECT_NEAR (fetAllDetectorGrid (0.05, 0.9), 0.98421, 1e-6);
}

TEST (FetGrids, GapTimeIsGeometricOverTheAttackGrid)
{
    const FetModelParams p;
    EXPECT_NEAR (fetGapTimeMs (p.gapC, 0.0), p.gapC[0], 1e-12);
    EXPECT_NEAR (fetGapTimeMs (p.gapC, 1.0), p.gapC[11], 1e-12);
    EXPECT_NEAR (fetGapTimeMs (p.gapC, 0.4), p.gapC[5], 1e-12);
    // 0.15 is halfway between knots 2 and 3. Interpolating the logarithms there gives the square
    // root of the product, where a linear blend would give the arithmetic mean.
    EXPECT_NEAR (fetGapTimeMs (p.gapC, 0.15), std::sqrt (p.gapC[2] * p.gapC[3]), 1e-12);
    EXPECT_NEAR (fetGapTimeMs (p.gapC, 0.025), std::sqrt (p.gapC[0] * p.gapC[1]), 1e-12);
}

TEST (FetTables, HfMakeUpCurve)
{
    // Values between points are linear: 28.0 gives 4.15 - 0.063 · 0.58 / 1.67, about 4.128.
    // Negative reduction yields no boost, and beyond 29.09 the last value holds. The curve is not
    // monotonic, since 18.8 gives more boost than 29.09.
    struct Case
    {
        double gr;
        double boost;
    };
    // clang-format off
    const Case cases[] = {
        { -5.0, 0.0 }, { 0.0, 0.0 }, { 0.55, 0.416 }, { (0.55 + 1.76) / 2, (0.416 + 1.33) / 2 },
        { 18.8, 4.357 }, { 28.0, 4.15 + (4.087 - 4.15) * (28.0 - 27.42) / (29.09 - 27.42) },
        { 29.09, 4.087 }, { 80.0, 4.087 },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_NEAR (fetHfMakeUpBoostDb (c.gr), c.boost, 1e-12) << c.gr;
    EXPECT_EQ (fetHfMakeUpBoostDb (std::nan ("")), 0.0);
}

// The even harmonics of the output stage are weighted by the cell gain in ALL mode only: at idle
// gain by the mode's base weight, in full reduction (gain R0) fully. The odd ones never move.
TEST (FetOutputStage, EvenHarmonicsFollowTheCellGainOnlyInAllMode)
{
    // Returns the amplitude of harmonic k by correlating the shaped sine with a cosine and a sine.
    // The gain stays fixed for the whole run, so its sampled scales are fetched once.
    const auto harmonic = [] (const FetCoefficients& c, double g, int k) {
        const auto s = FetGainCell::sample (c, g, 1.0);
        constexpr int n = 256;
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            // The 256 samples cover exactly one period, so the harmonics do not leak into each
            // other's sums.
            const double phase = twoPi * i / n;
            const double y = FetGainCell::shape (c, 0.3 * c.h * std::sin (phase), s.hs, s.we, s.lo, s.hi);
            re += y * std::cos (k * phase);
            im += y * std::sin (k * phase);
        }
        // Combining both sums makes the result independent of phase, and 2 / n turns the
        // correlation into a peak amplitude.
        return 2.0 * std::hypot (re, im) / n;
    };

    for (const bool all : { false, true })
    {
        FetCoefficients c;
        c.stage = fetOutputStage (all);
        c.wb = c.stage.evenBase;
        c.r0 = 2.0;
        // The reciprocal is a separate field and has to follow r0. Here it is 1 / (2 - 1) = 1; an
        // r0 of 1 would divide by zero.
        c.invR0Minus1 = 1.0 / (c.r0 - 1.0);
        const double idleEven = harmonic (c, 1.0, 2), fullEven = harmonic (c, c.r0, 2);
        // The next check divides by this value, so a vanishing second harmonic must stop the test
        // first.
        ASSERT_GT (idleEven, 1e-4) << all;
        // In ALL mode the even weight rises from wb to 1, so the second harmonic grows by 1 / wb;
        // a wb of 0.5 would double it. Otherwise the ratio stays 1.
        EXPECT_NEAR (fullEven / idleEven, all ? 1.0 / c.wb : 1.0, 1e-9) << all;
        EXPECT_NEAR (harmonic (c, c.r0, 3), harmonic (c, 1.0, 3), 1e-12) << all;
    }
}
