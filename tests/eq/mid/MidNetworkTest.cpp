/*
 * Builds a continuous model from a set of network values and checks its analogue response in
 * decibels against known levels and the tables in mid. networkDb chains MidNetwork::buildModel and
 * MidDesigner::analogueResponse, so the level and peak tests run both without choosing a sample
 * rate. The remaining tests call the static taper, resonator and extraFrequencies functions
 * directly, since the response tests use whole table steps only.
 */
#include "eq/mid/MidNetwork.h"
#include "eq/design/StateSpaceDesigner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvel
{
namespace
{
// Both steps are checked with EXPECT, so a failed build or response is recorded and the function
// still returns a number. A level mismatch reported right after such a failure is likely its
// consequence.
double networkDb (const MidNetworkValues& v, double hz)
{
    ContinuousModel<6> model;
    EXPECT_TRUE (MidNetwork::buildModel (v, model));
    std::complex<double> h;
    EXPECT_TRUE (MidDesigner::analogueResponse (model, hz, h));
    return 20.0 * std::log10 (std::abs (h));
}

TEST (MidNetwork, RestsFlatAtEveryFrequencyStep)
{
    for (int low = 0; low <= 4; ++low)
        for (int dip = 0; dip <= 10; ++dip)
            for (int high = 0; high <= 4; ++high)
            {
                // Only the step indices are set; the three positions keep their defaults, which
                // are the resting state.
                MidNetworkValues v;
                v.lowIndex = low;
                v.dipIndex = dip;
                v.highIndex = high;
                // Multiplying by 1.02 spaces the points evenly in log frequency, about 350 from 20
                // Hz to 20 kHz.
                for (double f = 20.0; f <= 20000.0; f *= 1.02)
                    ASSERT_NEAR (networkDb (v, f), -26.42, 0.4) << low << " " << dip << " " << high << " at " << f;
            }
}

TEST (MidNetwork, FullPositionsGiveTheirBoostAndCut)
{
    const MidNetworkValues rest;
    MidNetworkValues low, dip, high;
    low.lowPosition = 10.0;
    dip.dipPosition = 10.0;
    high.highPosition = 10.0;
    // Taking the difference from the resting curve cancels the common loss: at 200 Hz about -26.42
    // dB becomes about -15.42 dB, a rise of 11 dB.
    EXPECT_NEAR (networkDb (low, 200.0) - networkDb (rest, 200.0), 11.0, 0.05);
    EXPECT_NEAR (networkDb (dip, 700.0) - networkDb (rest, 700.0), -10.8, 0.05);
    EXPECT_NEAR (networkDb (high, 1500.0) - networkDb (rest, 1500.0), 8.65, 0.05);
}

// The extreme of each section lies on its resonator's frequency.
TEST (MidNetwork, PeaksAndDipsSitOnTheirTableFrequencies)
{
    struct Case
    {
        // 0 is the low peak, 1 the dip and 2 the high peak.
        int section;
        int index;
        double f0;
        // Relative to f0: 0.03 accepts 679 to 721 Hz for a resonator at 700 Hz.
        double tolerance;
    };
    std::vector<Case> cases;
    for (int i = 0; i <= 4; ++i)
    {
        cases.push_back ({ 0, i, mid::lowPeakResonators[static_cast<std::size_t> (i)].f0, 0.01 });
        cases.push_back ({ 2, i, mid::highPeakResonators[static_cast<std::size_t> (i)].f0, 0.01 });
    }
    for (int i = 0; i <= 10; ++i)
        cases.push_back ({ 1, i, mid::dipResonators[static_cast<std::size_t> (i)].f0, 0.03 });

    for (const Case& c : cases)
    {
        MidNetworkValues v;
        if (c.section == 0)
        {
            v.lowIndex = c.index;
            v.lowPosition = 10.0;
        }
        if (c.section == 1)
        {
            v.dipIndex = c.index;
            v.dipPosition = 10.0;
        }
        if (c.section == 2)
        {
            v.highIndex = c.index;
            v.highPosition = 10.0;
        }
        // The dip is searched for its minimum and the peaks for their maximum, so the start value
        // lies on the far side and the first point replaces it.
        double bestHz = 0.0, best = c.section == 1 ? 1e9 : -1e9;
        for (double f = 0.5 * c.f0; f <= 2.0 * c.f0; f *= 1.001)
        {
            const double db = networkDb (v, f);
            if (c.section == 1 ? db < best : db > best)
            {
                best = db;
                bestHz = f;
            }
        }
        EXPECT_NEAR (bestHz / c.f0, 1.0, c.tolerance) << "section " << c.section << " index " << c.index;
    }
}

TEST (MidNetwork, TapersAndResonatorsInterpolate)
{
    EXPECT_DOUBLE_EQ (MidNetwork::taper (mid::taperLow, 0.0), mid::taperLow[0]);
    EXPECT_DOUBLE_EQ (MidNetwork::taper (mid::taperDip, 2.5), 0.5 * (mid::taperDip[2] + mid::taperDip[3]));
    EXPECT_DOUBLE_EQ (MidNetwork::taper (mid::taperHigh, 10.0), 1.0);
    EXPECT_DOUBLE_EQ (MidNetwork::taper (mid::taperHigh, 12.0), 1.0);

    // Halfway between two steps, f0 and z0 take the geometric mean and r the arithmetic one: 100
    // and 400 would give 200 for the first two, but 250 for r.
    const mid::Resonator half = MidNetwork::resonator (mid::dipResonators, 4.5);
    const mid::Resonator& a = mid::dipResonators[4];
    const mid::Resonator& b = mid::dipResonators[5];
    EXPECT_NEAR (half.f0, std::sqrt (a.f0 * b.f0), 1e-9);
    EXPECT_NEAR (half.z0, std::sqrt (a.z0 * b.z0), 1e-12);
    EXPECT_NEAR (half.r, 0.5 * (a.r + b.r), 1e-12);
    EXPECT_DOUBLE_EQ (MidNetwork::resonator (mid::dipResonators, 10.0).f0, mid::dipResonators[10].f0);
}

TEST (MidNetwork, ExtraGridPointsFollowTheResonators)
{
    MidNetworkValues v;
    v.lowIndex = 2;
    v.dipIndex = 7;
    v.highIndex = 4;
    std::array<double, MidNetwork::extraPoints> hz {};
    MidNetwork::extraFrequencies (v, hz);
    // The three slots fit five points per resonator in the order low, dip, high, each group
    // running from half to twice f0: slot 2 is the middle of the first group, 5 the start of the
    // second, 14 the end of the third.
    EXPECT_DOUBLE_EQ (hz[2], mid::lowPeakResonators[2].f0);
    EXPECT_DOUBLE_EQ (hz[5], 0.5 * mid::dipResonators[7].f0);
    EXPECT_DOUBLE_EQ (hz[14], 2.0 * mid::highPeakResonators[4].f0);
}

} // namespace
} // namespace korvel
