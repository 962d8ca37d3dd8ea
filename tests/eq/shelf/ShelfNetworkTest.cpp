/*
 * Checks the shelf equaliser's analogue model by its frequency response, then the digital filter
 * designed from it. Knob values go through ShelfNetwork::buildModel into a five-state continuous
 * model, which ShelfDesigner either evaluates directly or turns into a discrete design. The
 * section tests read dB relative to flatDb, so the model's fixed loss drops out and the figures
 * show what a knob adds or removes. The last test compares designs for many settings with their
 * own analogue source at four sample rates.
 */
#include "eq/shelf/ShelfNetwork.h"
#include "eq/design/StateSpaceDesigner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace korvel
{
namespace
{
double analogueDb (const ShelfNetworkValues& v, double hz)
{
    ContinuousModel<5> model;
    std::array<double, 5> extra {};
    // EXPECT and not ASSERT, because googletest's fatal checks need a function returning void. A
    // failed build is reported and the calculation still runs on.
    EXPECT_TRUE (ShelfNetwork::buildModel (v, model, extra));
    std::complex<double> h;
    EXPECT_TRUE (ShelfDesigner::analogueResponse (model, hz, h));
    return 20.0 * std::log10 (std::abs (h));
}

// Level in dB with all amounts at zero. The other figures are relative to it, so a change to the
// network's fixed loss has to be followed here or they all shift.
constexpr double flatDb = -60.62;

ShelfNetworkValues lowSection (double boost, double atten)
{
    ShelfNetworkValues v;
    v.lowIndex = 2; // 60 Hz
    v.lfBoost = boost;
    v.lfAtten = atten;
    return v;
}

ShelfNetworkValues highBoost (double bandwidth)
{
    ShelfNetworkValues v;
    v.highIndex = 3; // 8 kHz
    v.hfBoost = 1.0;
    v.hfBandwidth = bandwidth;
    return v;
}

TEST (ShelfNetwork, FlatWithAllAmountsAtZero)
{
    for (double hz : { 10.0, 100.0, 1000.0, 10000.0, 20000.0 })
        EXPECT_NEAR (analogueDb (ShelfNetworkValues {}, hz), flatDb, 0.01) << hz;
}

TEST (ShelfNetwork, LowSectionFigures)
{
    // Boost and attenuation at 60 Hz, read below 30 Hz.
    for (double hz : { 15.0, 20.0, 25.0 })
    {
        EXPECT_NEAR (analogueDb (lowSection (1.0, 0.0), hz) - flatDb, 16.0, 1.0) << hz;
        EXPECT_NEAR (analogueDb (lowSection (0.0, 1.0), hz) - flatDb, -20.0, 1.0) << hz;
    }
    // Both: still a boost below the corner, and a dip of about 6 dB near 500 Hz.
    const ShelfNetworkValues both = lowSection (1.0, 1.0);
    EXPECT_GT (analogueDb (both, 20.0) - flatDb, 10.0);
    // If the curve never falls below flat, both values stay zero and the depth and frequency
    // checks fail.
    double dip = 0.0, dipHz = 0.0;
    for (double hz = 100.0; hz < 3000.0; hz *= 1.01)
    {
        const double db = analogueDb (both, hz) - flatDb;
        if (db < dip)
        {
            dip = db;
            dipHz = hz;
        }
    }
    EXPECT_NEAR (dip, -6.0, 0.75);
    EXPECT_GT (dipHz, 350.0);
    EXPECT_LT (dipHz, 700.0);
}

TEST (ShelfNetwork, HighBoostPeakFollowsTheBandwidth)
{
    struct Case
    {
        double bandwidth, peakDb;
    };
    // The peak sinks as the bandwidth value grows. The sweep's 0.2 % steps are about 16 Hz at 8
    // kHz, far finer than the 500 Hz tolerance.
    for (const Case c : { Case { 0.5, 13.6 }, Case { 0.0, 19.8 }, Case { 1.0, 10.9 } })
    {
        double peak = -100.0, peakHz = 0.0;
        for (double hz = 2000.0; hz < 20000.0; hz *= 1.002)
        {
            const double db = analogueDb (highBoost (c.bandwidth), hz) - flatDb;
            if (db > peak)
            {
                peak = db;
                peakHz = hz;
            }
        }
        EXPECT_NEAR (peak, c.peakDb, 0.2) << c.bandwidth;
        EXPECT_NEAR (peakHz, 8000.0, 500.0) << c.bandwidth;
    }
}

TEST (ShelfNetwork, HighAttenuationAtTenKilohertz)
{
    ShelfNetworkValues v;
    v.attenIndex = 1;
    v.hfAtten = 1.0;
    EXPECT_NEAR (analogueDb (v, 20000.0) - flatDb, -19.0, 0.5);
    EXPECT_NEAR (analogueDb (v, 100.0) - flatDb, 0.0, 0.1);
}

TEST (ShelfNetwork, InteractionTablesFallToZeroWithTheirOwnKnob)
{
    std::array<std::array<double, 11>, 10> table {};
    for (auto& row : table)
        row.fill (8.0);
    EXPECT_DOUBLE_EQ (ShelfNetwork::interactionValue (table, 0.0, 0.7), 0.0);
    // Below the first row, which belongs to 0.1, the value falls linearly to zero: 0.05 is half
    // way, so 8 becomes 4.
    EXPECT_NEAR (ShelfNetwork::interactionValue (table, 0.05, 0.7), 4.0, 1e-12);
    EXPECT_NEAR (ShelfNetwork::interactionValue (table, 1.0, 1.0), 8.0, 1e-12);
    // Log-linear between rows: 2 and 8 give 4 half way.
    table[1].fill (2.0);
    // 0.15 is midway between the rows for 0.1 and 0.2, so the result is sqrt (8 * 2) = 4, where
    // linear interpolation would give 5.
    EXPECT_NEAR (ShelfNetwork::interactionValue (table, 0.15, 0.3), 4.0, 1e-12);
}

// The point of the matched design: the digital magnitude follows the analogue one up to the grid top.
TEST (ShelfNetwork, DigitalMagnitudeFollowsTheAnalogueUpToTheGridTop)
{
    std::vector<std::pair<const char*, ShelfNetworkValues>> settings;
    settings.push_back ({ "flat", ShelfNetworkValues {} });
    for (int low = 0; low < 4; ++low)
    {
        ShelfNetworkValues v;
        v.lowIndex = low;
        v.lfBoost = 1.0;
        settings.push_back ({ "low boost", v });
        v.lfAtten = 1.0;
        settings.push_back ({ "low boost+atten", v });
    }
    for (int high = 0; high < 7; ++high)
        for (double bw : { 0.0, 0.5, 1.0 })
        {
            ShelfNetworkValues v = highBoost (bw);
            v.highIndex = high;
            settings.push_back ({ "high boost", v });
        }
    for (int atten = 0; atten < 3; ++atten)
    {
        ShelfNetworkValues v;
        v.attenIndex = atten;
        v.hfAtten = 1.0;
        settings.push_back ({ "high atten", v });
    }
    {
        ShelfNetworkValues v;
        // The values are matched to the fields by position, so reordering the fields of
        // ShelfNetworkValues would change this setting without a compile error.
        v = { 0.7, 0.3, 0.8, 0.2, 0.6, 3.0, 6.0, 2.0 };
        settings.push_back ({ "mixed", v });
        v = { 0.45, 0.15, 0.35, 0.65, 0.25, 1.5, 2.4, 0.7 }; // fractional indices, as while gliding
        settings.push_back ({ "mid-glide", v });
    }

    struct RateBound
    {
        double fs, boundDb;
    };
    for (const RateBound r : { RateBound { 44100.0, 0.5 }, RateBound { 48000.0, 0.35 },
                               RateBound { 96000.0, 0.3 }, RateBound { 192000.0, 0.15 } })
    {
        ShelfDesigner designer (DesignProfiles::shelves);
        designer.setSampleRate (r.fs);
        const double top = std::min (20000.0, designer.topFrequency());
        double worst = 0.0, worstPlainHold = 0.0;
        const char* worstName = "";
        for (const auto& [name, values] : settings)
        {
            ContinuousModel<5> model;
            std::array<double, 5> extra {};
            ASSERT_TRUE (ShelfNetwork::buildModel (values, model, extra));
            StateSpaceDesign<5> design;
            ASSERT_TRUE (designer.design (model, extra.data(), 5, false, design)) << name;

            // The same hold without the fitted output row, for comparison.
            StateSpaceDesign<5> plain = design;
            // Dividing by the square root of the element brings the model's output row into the
            // state scaling the design uses. Only C and D are replaced, so any difference between
            // the two responses comes from the fitted output.
            for (int i = 0; i < 5; ++i)
                plain.C()[i] = model.q[i] / std::sqrt (model.element[i]);
            plain.D() = model.d;

            for (int i = 0; i < 400; ++i)
            {
                // Logarithmic spacing with both ends included: i = 0 gives 20 Hz and i = 399 gives
                // top.
                const double hz = 20.0 * std::pow (top / 20.0, i / 399.0);
                std::complex<double> ha;
                ASSERT_TRUE (ShelfDesigner::analogueResponse (model, hz, ha));
                const double a = std::abs (ha);
                const double d = std::abs (20.0 * std::log10 (std::abs (ShelfDesigner::digitalResponse (design, hz, r.fs)) / a));
                const double p = std::abs (20.0 * std::log10 (std::abs (ShelfDesigner::digitalResponse (plain, hz, r.fs)) / a));
                worstPlainHold = std::max (worstPlainHold, p);
                if (d > worst)
                {
                    worst = d;
                    worstName = name;
                }
            }
        }
        std::printf ("[ deviation ] fs %6.0f Hz, 20 Hz..%5.0f Hz: matched %.3f dB (worst: %s), plain hold %.2f dB\n",
                     r.fs, top, worst, worstName, worstPlainHold);
        EXPECT_LT (worst, r.boundDb) << r.fs;
        // Shows that the fit earns its place: a worst deviation of 0.3 dB, for example, requires
        // the plain hold to be off by more than 1.2 dB.
        EXPECT_GT (worstPlainHold, 4.0 * worst) << "the fit should matter at " << r.fs;
    }
}

} // namespace
} // namespace korvel
