/*
 * Guards the numbers behind the FET compressor model, from raw constants through the values
 * derived from them to the curves looked up at run time. The early tests read the constants and
 * the shared gain laws and rails, then feed both to deriveFetCoefficients over a grid of knob
 * positions. The later ones compare tapers, grids and tables with listed points, mostly at
 * positions where the expected value can be worked out by hand. Ratio index 4 stands for the ALL
 * mode throughout and selects the second gain law, so a change to that numbering touches several
 * tests at once.
 */
#include "dsp/MathConstants.h"
#include "fet/FetCoefficients.h"
#include "fet/FetGainCell.h"
#include "fet/model/FetGrids.h"
#include "fet/model/FetModelData.h"
#include "fet/model/FetModelParams.h"
#include "fet/model/FetTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korvel;

namespace
{

// Stops compiling if a constant ever needs run-time set-up.
constexpr FetModelParams params {};

// One constant in both variants. The name goes into the failure message, since the loop alone
// would not tell which row failed.
struct Pair
{
    const char* name;
    double normal, all;
};

// The two ends of a knob's time constant, the smaller one first.
struct Range
{
    const char* name;
    double fastest, slowest;
};

} // namespace

TEST (FetModelParams, LnRhoGridsRiseAndTheNormalOneEndsFlat)
{
    for (size_t j = 0; j < params.lnRho.size(); ++j)
    {
        EXPECT_TRUE (std::isfinite (params.lnRho[j])) << j;
        EXPECT_TRUE (std::isfinite (params.lnRhoAll[j])) << j; // no point falls back to the normal grid
        if (j > 0)
        {
            // Equal neighbours are allowed because the normal grid ends on a repeated value, which
            // a strict comparison would reject.
            EXPECT_LE (params.lnRho[j - 1], params.lnRho[j]) << j;
            EXPECT_LE (params.lnRhoAll[j - 1], params.lnRhoAll[j]) << j;
        }
    }
    EXPECT_EQ (params.lnRho[12], params.lnRho[11]);

    // The ALL mode rests below its own knee, where the cell gain is above the reference.
    ASSERT_TRUE (std::isfinite (params.kneeAll));
    EXPECT_LT (params.idleAll, params.kneeAll);
}

TEST (FetModelParams, AllModeTakesItsOwnConstantsAndFallsBackWhereThereIsNone)
{
    // clang-format off
    const Pair pairs[] = {
        { "tauRmax", params.tauRmax, params.tauRmaxAll }, { "tauRmin", params.tauRmin, params.tauRminAll },
        { "gamR", params.gamR, params.gamRAll },          { "tauAmax", params.tauAmax, params.tauAmaxAll },
        { "tauAmin", params.tauAmin, params.tauAminAll }, { "gamA", params.gamA, params.gamAAll },
        { "dVt", params.dVt, params.dVtAll },             { "dI0", params.dI0, params.dI0All },
        { "asym", params.asym, params.asymAll },          { "rMax", params.rMax, params.rMaxAll },
        { "idle", params.idle, params.kneeAll },
    };
    // clang-format on
    for (const auto& c : pairs)
    {
        ASSERT_TRUE (std::isfinite (c.all)) << c.name;
        EXPECT_NE (c.all, c.normal) << c.name; // otherwise a wrong pick would go unseen
        // Exact equality is meant here: select hands back one of its two arguments and does no
        // arithmetic on them.
        EXPECT_EQ (FetModelParams::select (true, c.normal, c.all), c.all) << c.name;
        EXPECT_EQ (FetModelParams::select (false, c.normal, c.all), c.normal) << c.name;
    }

    // The ALL mode has no pre-saturation level of its own.
    EXPECT_TRUE (std::isnan (params.preSatU[1]));
    // NaN marks a constant the ALL mode lacks. Asking for it then yields the normal value, so a
    // NaN never reaches the signal path through select.
    EXPECT_EQ (FetModelParams::select (true, params.preSatU[0], params.preSatU[1]), params.preSatU[0]);
    EXPECT_EQ (FetModelParams::select (false, params.preSatU[0], params.preSatU[1]), params.preSatU[0]);
}

TEST (FetModelParams, TimeConstantsArePositiveAndTheKnobRangesOrdered)
{
    // clang-format off
    const Range ranges[] = {
        { "attack", params.tauAmin, params.tauAmax },         { "release", params.tauRmin, params.tauRmax },
        { "attack ALL", params.tauAminAll, params.tauAmaxAll }, { "release ALL", params.tauRminAll, params.tauRmaxAll },
    };
    // clang-format on
    for (const auto& c : ranges)
    {
        EXPECT_GT (c.fastest, 0.0) << c.name;
        EXPECT_LT (c.fastest, c.slowest) << c.name;
        // An infinite slowest time would pass the comparison above, so it needs its own check.
        EXPECT_TRUE (std::isfinite (c.slowest)) << c.name;
    }
    // The slowest attack, with the largest ratio factor, stays faster than the fastest release.
    const double kAmax = *std::max_element (params.kA.begin(), params.kA.end());
    // The largest factor is taken over the whole of kA, so the order holds whichever ratio is
    // paired with the slowest normal attack.
    EXPECT_LT (params.tauAmax * kAmax, params.tauRmin);
    // In ALL mode both sides carry a factor of their own, kA[4] for the attack and kRall for the
    // release, and the order must survive both.
    EXPECT_LT (params.tauAmaxAll * params.kA[4], params.tauRminAll * params.kRall);

    for (double tau : { params.tauY, params.tauZ, params.tauZ1aAll, params.tauZ1All, params.tauZupAll,
                        params.tauZdnAll, params.tauZrUpAll, params.tauZrDnAll, params.tauPkAll })
        EXPECT_TRUE (std::isfinite (tau) && tau > 0.0) << tau;
    // Zero switches these off; they are never negative.
    EXPECT_GE (params.tauX, 0.0);
    EXPECT_GE (params.tauPkUpAll, 0.0);
    for (size_t r = 0; r < 5; ++r)
    {
        EXPECT_GT (params.kA[r], 0.0) << r;
        EXPECT_GT (params.kTz[r], 0.0) << r;
        EXPECT_GT (params.b[r], 0.0) << r; // the threshold line is divided by it
    }
    for (double gapMs : params.gapC)
        EXPECT_GT (gapMs, 0.0); // the gap rate is divided by it
}

TEST (FetModelData, RailsAreFiniteCvsBeyondTheIdleCvOfTheirMode)
{
    const FetModelData& d = FetModelData::shared();
    // R0 must stay strictly above 1 because its distance from 1 is used as a divisor, as in
    // invR0Minus1 further down.
    for (const FetGainLaw& law : d.laws)
        EXPECT_GT (law.r0(), 1.0);
    for (size_t r = 0; r < 5; ++r)
    {
        const bool all = r == 4;
        const FetGainLaw& law = d.laws[all ? 1 : 0];
        const double idle = all ? params.idleAll : params.idle;
        ASSERT_TRUE (std::isfinite (d.rails[r])) << r;
        EXPECT_GT (d.rails[r], idle) << r;
        // Gain falls as the CV rises, so a rail beyond idle must also give the lower gain. This
        // catches a law that turns back up between the two.
        EXPECT_LT (law.gain (d.rails[r]), law.gain (idle)) << r;
    }
}

// Over the knob ranges of every ratio the derived coefficients stay usable: attack faster than
// release, every rate finite and positive, the CV clip on and its gate above the rail gain.
TEST (FetCoefficients, EveryKnobPositionGivesFiniteOrderedTimes)
{
    const FetModelData& d = FetModelData::shared();
    const double fsi = 96000.0;
    for (int r = 0; r < 5; ++r)
        for (double attack : { 0.0, 0.3, 0.7, 1.0 })
            for (double release : { 0.0, 0.3, 0.7, 1.0 })
            {
                // Settings not assigned here keep their defaults, so only ratio, attack and
                // release vary between passes.
                FetCoreSettings s;
                s.ratio = r;
                s.attack = attack;
                s.release = release;
                const bool all = r == 4;
                const auto c = deriveFetCoefficients (params, s, fsi, d.laws[all ? 1 : 0], d.rails[(size_t) r]);
                SCOPED_TRACE (::testing::Message() << "ratio " << r << " attack " << attack << " release " << release);

                EXPECT_GT (c.tauA, 0.0);
                EXPECT_LT (c.tauA, c.tauR);
                // Together with the next line this keeps the release coefficient strictly between
                // 0 and 1.
                EXPECT_GT (c.cR, 0.0);
                EXPECT_LT (c.cR, 1.0);
                for (double rate : { c.cA, c.cY, c.cZ, c.vt, c.u, c.kd, c.h })
                    EXPECT_TRUE (std::isfinite (rate) && rate > 0.0) << rate;
                if (all)
                {
                    // These rates are checked for ratio 4 alone; nothing is asserted about their
                    // values in the normal modes.
                    for (double rate : { c.cZupAll, c.cZdnAll, c.cZrUpAll, c.cZrDnAll, c.cZ1All, c.cZ1aAll, c.cPk,
                                         c.cGap, c.invZSatAll })
                        EXPECT_TRUE (std::isfinite (rate) && rate > 0.0) << rate;
                    EXPECT_EQ (c.cX, 0.0);
                }
                EXPECT_TRUE (c.clip);
                EXPECT_LT (c.gRail, c.gIdle);
                EXPECT_GT (c.gateGain, c.gRail);
                // Pre-saturation belongs to the normal modes only.
                EXPECT_EQ (c.preSat, ! all);
            }
}

TEST (FetTapers, DefaultKnobPositions)
{
    // 0.199982 * 16 is about 3.1997, so the knob sits a fifth of the way from point 3 (-12.81) to
    // point 4 (-5.19): -12.81 + 7.62 * 0.1997 gives about -11.29 dB.
    EXPECT_NEAR (fetInputTaperDb (0.199982), -11.29, 0.005);
    // The unit's dry reference is 10^0.4481682987213135: the output taper at its default.
    EXPECT_NEAR (fetOutputTaperDb (0.625916), 20.0 * 0.4481682987213135, 1e-9);
    EXPECT_NEAR (std::pow (10.0, fetOutputTaperDb (0.625916) / 20.0), std::pow (10.0, 0.4481682987213135), 1e-12);
}

TEST (FetTapers, TablesFollowTheSeventeenPoints)
{
    // The points lie a sixteenth of the knob travel apart, so index 8 is the middle position and
    // index 16 the upper end.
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
            const double x = i * 16.0 / 200.0;
            // At x = 16 the limit keeps k at 15, so k + 1 is still the last point and the fraction
            // becomes 1. Without it the next line would read past the array. An ordinary entry
            // such as i = 30 has x = 2.4, so k = 2 and the fraction is 0.4.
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
        // NaN is treated like the lower end of the travel and must not become a table index.
        EXPECT_NEAR (c.taper (std::nan ("")), c.points[0], 1e-5);
        // 0.0025 is half a table step of 1/200, so the result is the mean of the first two entries
        // in dB.
        EXPECT_NEAR (c.taper (0.0025), 0.5 * ((double) c.table[0] + (double) c.table[1]), 1e-9);
    }
}

// The attack grid has points at 0, 0.05 and 0.1, then every 0.1 up to 1, which makes 11 segments.
// A position exactly on an inner point belongs to the segment below it with fraction 1: 0.05 gives
// segment 0, not segment 1 with fraction 0.
TEST (FetGrids, AttackSegmentAndReleaseColumn)
{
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
        // Starts outside 0 to 1, so a call that leaves the fraction unwritten fails.
        double fa = -1.0;
        EXPECT_EQ (fetAttackSegment (c.attack, fa), c.i) << c.attack;
        EXPECT_NEAR (fa, c.fa, 1e-12) << c.attack;
    }
    const auto cell = fetGridCell (0.3, 1.0);
    // Release columns are 0.1 apart. Full release stays in column 9 with fraction 1, so that
    // column j + 1 still exists for the interpolation.
    EXPECT_EQ (cell.j, 9);
    EXPECT_NEAR (cell.fr, 1.0, 1e-12);
    EXPECT_EQ (fetGridCell (0.3, 0.35).j, 3);
    EXPECT_NEAR (fetGridCell (0.3, 0.35).fr, 0.5, 1e-12);
    EXPECT_EQ (fetGridCell (0.3, -2.0).j, 0);
}

TEST (FetGrids, HeadroomAndAllDetectorValues)
{
    struct Case
    {
        // An index outside the ratios is tried too: -1 gives the same 1.0519 as ratio 0 at the
        // same knobs.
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
    // Attack 0.15 is halfway between 0.1 and 0.2, release 0.05 halfway between 0 and 0.1, so each
    // corner weighs a quarter and the result is about 0.9797.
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
    // Halfway between two points the geometric mean is expected: gaps of 1 and 4 ms would give 2
    // ms, not 2.5. This relies on the gaps being positive, which is checked above.
    EXPECT_NEAR (fetGapTimeMs (p.gapC, 0.15), std::sqrt (p.gapC[2] * p.gapC[3]), 1e-12);
    EXPECT_NEAR (fetGapTimeMs (p.gapC, 0.025), std::sqrt (p.gapC[0] * p.gapC[1]), 1e-12);
}

// Between listed points the boost is linear in the gain reduction: 28.0 lies about 0.35 of the way
// from 27.42 to 29.09, giving roughly 4.128 dB. Negative reduction gives no boost, and beyond the
// last point the final 4.087 dB holds.
TEST (FetTables, HfMakeUpCurve)
{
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
    // Shapes one whole sine period at a fixed cell gain and correlates it with the k-th harmonic.
    // Taking the length of the sine and cosine sums makes the result independent of the harmonic's
    // phase, and 2 / n turns it into an amplitude.
    const auto harmonic = [] (const FetCoefficients& c, double g, int k) {
        const auto s = FetGainCell::sample (c, g, 1.0);
        constexpr int n = 256;
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double phase = twoPi * i / n;
            const double y = FetGainCell::shape (c, 0.3 * c.h * std::sin (phase), s.hs, s.we, s.lo, s.hi);
            re += y * std::cos (k * phase);
            im += y * std::sin (k * phase);
        }
        return 2.0 * std::hypot (re, im) / n;
    };

    for (const bool all : { false, true })
    {
        FetCoefficients c;
        c.stage = fetOutputStage (all);
        c.wb = c.stage.evenBase;
        // With R0 = 2, gain 1 is the idle end and gain 2 the full reduction end. The inverse must
        // be set along with r0, as it is a separate field.
        c.r0 = 2.0;
        c.invR0Minus1 = 1.0 / (c.r0 - 1.0);
        const double idleEven = harmonic (c, 1.0, 2), fullEven = harmonic (c, c.r0, 2);
        // The ratio below divides by this value, so a vanishing second harmonic has to stop the
        // test first.
        ASSERT_GT (idleEven, 1e-4) << all;
        // In ALL mode the even weight grows from wb at idle to 1 in full reduction, so a wb of 0.5
        // would double the second harmonic. In the normal modes it stays put and the ratio is 1.
        EXPECT_NEAR (fullEven / idleEven, all ? 1.0 / c.wb : 1.0, 1e-9) << all;
        EXPECT_NEAR (harmonic (c, c.r0, 3), harmonic (c, 1.0, 3), 1e-12) << all;
    }
}
