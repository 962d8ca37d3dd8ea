/*
 * Checks the designers that turn a continuous-time model with 5, 6 or 8 states into a sampled
 * state-space design whose magnitude follows the analogue one on a frequency grid. Two builders
 * supply known networks, and a helper measures the worst deviation in dB over the grid of the
 * designer's last design. A designer carries history from one design to the next: the target
 * phasors and grid size that a warm design starts from. The order of calls on one object therefore
 * matters, and several tests compare a used designer with a fresh one by exact coefficients,
 * without a tolerance.
 */
#include "AllocationCounter.h"
#include "dsp/MathConstants.h"

#include "eq/design/StateSpaceDesigner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvel
{
namespace
{

// Doubly terminated LC ladder low-pass (unit terminations, Butterworth element values) with
// states v1, i2, v3, i4, ...: a resonant network of any size for the n = 6 and n = 8 designers.
template <int N>
ContinuousModel<N> butterworthLadder (double cornerHz)
{
    ContinuousModel<N> m;
    // The sine term is the element value for a corner at 1 rad/s; dividing by 2 pi cornerHz moves
    // the corner. For N = 6 at 9000 Hz, element 0 is 2 sin(15 degrees) / 56549 = 0.5176 / 56549,
    // about 9.15e-6.
    for (int k = 0; k < N; ++k)
        m.element[k] = 2.0 * std::sin ((2 * k + 1) * pi / (2 * N)) / (2.0 * pi * cornerHz);
    // Row-major: row i holds the right-hand side of element[i] * dx_i/dt, with p[i] as the weight
    // of the input in that row.
    auto P = [&] (int i, int j) -> double& { return m.P[i * N + j]; };
    P (0, 0) = -1.0; // source resistance
    m.p[0] = 1.0;
    for (int k = 0; k + 1 < N; ++k)
    {
        // capacitor k feeds inductor k+1 (even k) or inductor k feeds capacitor k+1 (odd k)
        P (k, k + 1) = -1.0;
        P (k + 1, k) = 1.0;
    }
    // The parity of N decides whether the last state is an inductor current or a capacitor
    // voltage. With a unit load both equal the output voltage, so q is the same in either branch.
    if (N % 2 == 0)
    {
        P (N - 1, N - 1) = -1.0; // load in series with the last inductor
        m.q[N - 1] = 1.0;
    }
    else
    {
        // Added rather than assigned, because for N = 1 the last state is also the first: its
        // entry already holds the -1 of the source resistance and must become -2. For even N the
        // last diagonal entry is still empty.
        P (N - 1, N - 1) += -1.0; // load across the last capacitor
        m.q[N - 1] = 1.0;
    }
    return m;
}

// Five independent first-order lags with time constants from far below to far above 1/fs.
ContinuousModel<5> firstOrderLags()
{
    // Each state obeys tau * dx/dt = u - x with no coupling, and the output is the sum of all
    // five. The exact sampled form is thus known per state, which the hold test relies on.
    ContinuousModel<5> m;
    // At 44.1 kHz the sample period is about 2.3e-5 s, so the poles run from exp(-227),
    // practically zero, to exp(-1.1e-5), just under one.
    const double tau[5] = { 1e-7, 2e-5, 3e-4, 1e-2, 2.0 };
    for (int i = 0; i < 5; ++i)
    {
        m.element[i] = tau[i];
        m.P[i * 5 + i] = -1.0;
        m.p[i] = 1.0;
        m.q[i] = 1.0;
    }
    return m;
}

// Reads the grid left by the designer's last design, extra points included, so call it right after
// the design being judged and on the same designer. The result is the largest absolute difference
// in dB, and 0.0 if every point was skipped.
template <class Designer>
double worstGridDeviationDb (const Designer& d, const typename Designer::Model& model,
                             const typename Designer::Design& design)
{
    double worst = 0.0;
    for (int k = 0; k < d.gridSize(); ++k)
    {
        std::complex<double> ha;
        EXPECT_TRUE (Designer::analogueResponse (model, d.grid()[k], ha));
        // The limit is absolute, -20 dB. The ladders pass 0.5 at low frequencies because of their
        // two equal terminations, so their points count down to about 14 dB below the passband.
        if (std::abs (ha) < 0.1)
            continue; // the fit weights such points down on purpose
        const auto hd = Designer::digitalResponse (design, d.grid()[k], d.sampleRate());
        worst = std::max (worst, std::abs (20.0 * std::log10 (std::abs (hd) / std::abs (ha))));
    }
    return worst;
}

// One profile and sample rate with the expected number of base grid points and the expected
// highest frequency in Hz.
struct GridCase
{
    const char* name;
    DesignProfile profile;
    double fs;
    int count;
    double top;
};

TEST (StateSpaceDesignerGrid, SizesAndTopsFollowTheSampleRate)
{
    // Most tops are fixed frequencies, but two are bounded by the rate: 39690 is 0.45 * 88200 and
    // 15680 is 0.49 * 32000. The 38-point rows are those whose top lies above 21500 Hz.
    const GridCase cases[] = {
        { "cut 44.1k", DesignProfiles::cutFilters, 44100.0, 30, 20500.0 },
        { "cut 48k", DesignProfiles::cutFilters, 48000.0, 30, 20500.0 },
        { "cut 96k", DesignProfiles::cutFilters, 96000.0, 38, 40000.0 },
        { "mids 192k", DesignProfiles::mids, 192000.0, 38, 40000.0 },
        { "mids 88.2k", DesignProfiles::mids, 88200.0, 38, 39690.0 },
        { "shelves 44.1k", DesignProfiles::shelves, 44100.0, 30, 21500.0 },
        { "shelves 192k", DesignProfiles::shelves, 192000.0, 30, 21500.0 },
        { "shelves 32k", DesignProfiles::shelves, 32000.0, 30, 15680.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The grid follows the profile passed in, not the number of states, so one designer type
        // serves for all three profiles.
        MidDesigner d (c.profile);
        d.setSampleRate (c.fs);
        // Fatal on a mismatch, because the checks below index the grid up to the expected count.
        ASSERT_EQ (d.baseGridSize(), c.count);
        EXPECT_NEAR (d.topFrequency(), c.top, 1e-9);
        const double* g = d.baseGrid();
        EXPECT_NEAR (g[0], 15.0, 1e-12);
        // Ten points climb by a factor of 100^0.1 from 15 Hz: index 9 is about 946.4 Hz, one
        // factor short of the 1500 Hz where the linear part begins at index 10.
        EXPECT_NEAR (g[9], 15.0 * std::pow (100.0, 0.9), 1e-9);
        EXPECT_NEAR (g[10], 1500.0, 1e-12);
        EXPECT_NEAR (g[29], c.top, 1e-9); // the linear points end at the top
        for (int i = 0; i < c.count; ++i)
            EXPECT_LE (g[i], c.top);
        // The larger grids append eight points, indices 30 to 37, from 21500 Hz up to the top.
        if (c.count == 38)
        {
            EXPECT_NEAR (g[30], 21500.0, 1e-9);
            EXPECT_NEAR (g[37], c.top, 1e-9);
        }
    }
}

TEST (StateSpaceDesignerGrid, ExtraPointsAreLimitedToTheTop)
{
    ShelfDesigner d (DesignProfiles::shelves);
    d.setSampleRate (44100.0);
    const auto model = firstOrderLags();
    const double extra[5] = { 100.0, 1000.0, 21000.0, 30000.0, 90000.0 };
    StateSpaceDesign<5> out;
    ASSERT_TRUE (d.design (model, extra, 5, false, out));
    // 30 base points plus the 5 extra ones. The extra points follow the base grid from index 30 in
    // the order given, and those beyond the top are moved onto it, not dropped, so the size stays
    // predictable and duplicates can occur.
    ASSERT_EQ (d.gridSize(), 35);
    EXPECT_DOUBLE_EQ (d.grid()[30], 100.0);
    EXPECT_DOUBLE_EQ (d.grid()[32], 21000.0);
    EXPECT_DOUBLE_EQ (d.grid()[33], 21500.0);
    EXPECT_DOUBLE_EQ (d.grid()[34], 21500.0);
}

TEST (StateSpaceDesigner, ZeroOrderHoldIsExactForFirstOrderLags)
{
    for (double fs : { 44100.0, 192000.0 })
    {
        ShelfDesigner d (DesignProfiles::shelves);
        d.setSampleRate (fs);
        const auto model = firstOrderLags();
        const double extra[5] = { 100, 200, 300, 400, 500 };
        StateSpaceDesign<5> out;
        ASSERT_TRUE (d.design (model, extra, 5, false, out));
        for (int i = 0; i < 5; ++i)
        {
            const double x = model.element[i];
            const double pole = std::exp (-1.0 / (fs * x));
            EXPECT_NEAR (out.A()[i * 5 + i], pole, 1e-13);
            // The designed states are the model's scaled by the square root of their element,
            // which shows in B but cancels on the diagonal of A. For tau = 3e-4 at 44.1 kHz the
            // pole is 0.9272 and B is 0.01732 * 0.0728, about 1.26e-3.
            EXPECT_NEAR (out.B()[i], std::sqrt (x) * (1.0 - pole), 1e-13 * std::sqrt (x) + 1e-300);
            for (int j = 0; j < 5; ++j)
                EXPECT_TRUE (j == i || out.A()[i * 5 + j] == 0.0);
        }
    }
}

TEST (StateSpaceDesigner, FitFollowsTheAnalogueMagnitudeForEverySize)
{
    for (double fs : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (fs);
        CutDesigner cut (DesignProfiles::cutFilters);
        cut.setSampleRate (fs);
        const auto eighth = butterworthLadder<8> (12000.0);
        const double cutExtra[5] = { 6000, 9600, 12000, 15000, 24000 };
        StateSpaceDesign<8> d8;
        ASSERT_TRUE (cut.design (eighth, cutExtra, 5, false, d8));
        EXPECT_LT (worstGridDeviationDb (cut, eighth, d8), 0.3);

        MidDesigner mid (DesignProfiles::mids);
        mid.setSampleRate (fs);
        const auto sixth = butterworthLadder<6> (9000.0);
        // Fifteen copies of one frequency: repeated grid points must not upset the fit.
        std::vector<double> midExtra (15, 9000.0);
        StateSpaceDesign<6> d6;
        ASSERT_TRUE (mid.design (sixth, midExtra.data(), 15, false, d6));
        EXPECT_LT (worstGridDeviationDb (mid, sixth, d6), 0.3);
    }
}

TEST (StateSpaceDesigner, InvalidElementValuesFailAndLeaveTheOutputAlone)
{
    const double bad[] = { 0.0, -1e-6, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity() };
    for (double value : bad)
    {
        ShelfDesigner d (DesignProfiles::shelves);
        auto model = firstOrderLags();
        model.element[2] = value;
        StateSpaceDesign<5> out;
        // A recognisable marker: D is 42 and A is zero, so any write by the failing design would
        // show in the checks below.
        out.setDirect (42.0);
        const double extra[5] = { 100, 200, 300, 400, 500 };
        EXPECT_FALSE (d.design (model, extra, 5, false, out)) << value;
        EXPECT_EQ (out.D(), 42.0);
        EXPECT_EQ (out.A()[0], 0.0);
        // A failed first design must not count as a previous one, or a later warm request would
        // start from phases that were never made.
        EXPECT_FALSE (d.hasPreviousDesign());
    }
}

TEST (StateSpaceDesigner, ResponseThatVanishesOnTheGridFails)
{
    {
        // No path from input to output at all.
        CutDesigner d (DesignProfiles::cutFilters);
        auto model = butterworthLadder<8> (5000.0);
        model.q = {};
        StateSpaceDesign<8> out;
        out.setDirect (7.0);
        // No extra points, hence the null pointer with a count of zero: the base grid alone has to
        // reveal the missing response.
        EXPECT_FALSE (d.design (model, nullptr, 0, false, out));
        EXPECT_EQ (out.D(), 7.0);
    }
    {
        // y = u - R i across a series LC: a notch placed exactly on an extra grid point.
        ShelfDesigner d (DesignProfiles::shelves);
        // Only the element values of states 2 to 4 are kept from this model. They stay idle once
        // the matrices are cleared, but their elements must still be positive and finite for the
        // design to be accepted.
        auto model = firstOrderLags();
        const double f0 = 1000.0;
        const double L = 1e-3;
        // Chosen so that L and C resonate at f0, about 25.3 uF here. Their series impedance is
        // then zero, all of u drops across the unit resistor, and y = u - i = 0.
        const double C = 1.0 / ((2 * pi * f0) * (2 * pi * f0) * L);
        model.P = {};
        model.q = {};
        model.p = {};
        model.element[0] = L;
        model.element[1] = C;
        model.P[0 * 5 + 0] = -1.0; // L di/dt = u - R i - v
        model.P[0 * 5 + 1] = -1.0;
        model.p[0] = 1.0;
        model.P[1 * 5 + 0] = 1.0; // C dv/dt = i
        model.q[0] = -1.0;
        model.d = 1.0;
        const double extra[5] = { 200, f0, 3000, 4000, 5000 };
        StateSpaceDesign<5> out;
        EXPECT_FALSE (d.design (model, extra, 5, false, out));
        // The base grid steps from about 946 Hz to 1500 Hz, so moving the extra point from 1000 to
        // 900 Hz leaves no point on the notch.
        const double away[5] = { 200, 900, 3000, 4000, 5000 };
        EXPECT_TRUE (d.design (model, away, 5, false, out)) << "only the zero on the grid should fail";
    }
}

// A warm start needs a previous design with the same number of grid points. Otherwise the request
// is still honoured, but computed cold, and must then equal a cold design exactly; isWarm() tells
// which variant ran.
TEST (StateSpaceDesigner, WarmRequestRunsColdWithoutAMatchingPreviousDesign)
{
    const auto model = butterworthLadder<8> (3000.0);
    const double five[5] = { 1500, 2400, 3000, 3750, 6000 };
    const double ten[10] = { 50, 80, 100, 125, 200, 1500, 2400, 3000, 3750, 6000 };

    CutDesigner reference (DesignProfiles::cutFilters);
    StateSpaceDesign<8> cold5, cold10;
    ASSERT_TRUE (reference.design (model, five, 5, false, cold5));
    ASSERT_TRUE (reference.design (model, ten, 10, false, cold10));

    CutDesigner fresh (DesignProfiles::cutFilters);
    StateSpaceDesign<8> out;
    ASSERT_TRUE (fresh.design (model, five, 5, true, out));
    EXPECT_FALSE (fresh.isWarm());
    EXPECT_EQ (out.coeffs, cold5.coeffs);

    // Previous design has 35 points, this one 40.
    ASSERT_TRUE (fresh.design (model, ten, 10, true, out));
    EXPECT_FALSE (fresh.isWarm());
    EXPECT_EQ (out.coeffs, cold10.coeffs);

    // Same grid size: the warm variant, close to the cold result but not the same computation.
    ASSERT_TRUE (fresh.design (model, ten, 10, true, out));
    EXPECT_TRUE (fresh.isWarm());
    EXPECT_NE (out.coeffs, cold10.coeffs);
    EXPECT_LT (worstGridDeviationDb (fresh, model, out), 0.3);

    // A new sample rate forgets the previous design.
    fresh.setSampleRate (48000.0);
    EXPECT_FALSE (fresh.hasPreviousDesign());
    // -1 stands for no previous design, so it can never match a real grid size.
    EXPECT_EQ (fresh.previousGridSize(), -1);
    ASSERT_TRUE (fresh.design (model, ten, 10, true, out));
    EXPECT_FALSE (fresh.isWarm());
}

TEST (StateSpaceDesigner, SeededPhasesEnableTheWarmVariant)
{
    const auto model = butterworthLadder<8> (3000.0);
    const double five[5] = { 1500, 2400, 3000, 3750, 6000 };
    CutDesigner source (DesignProfiles::cutFilters);
    StateSpaceDesign<8> stored, a, b;
    ASSERT_TRUE (source.design (model, five, 5, false, stored));

    CutDesigner seeded (DesignProfiles::cutFilters);
    // The phasors and their count are all the history a warm design needs; the seeded designer has
    // made no design of its own.
    seeded.seedTargets (source.targetPhasors(), source.previousGridSize());
    ASSERT_TRUE (seeded.design (model, five, 5, true, a));
    EXPECT_TRUE (seeded.isWarm());

    CutDesigner copy = source; // a plain value: phases travel with it
    ASSERT_TRUE (copy.design (model, five, 5, true, b));
    // Seeding and copying must lead to the same start, and so to identical coefficients.
    EXPECT_EQ (a.coeffs, b.coeffs);
}

TEST (StateSpaceDesigner, StepwiseDesignEqualsTheFullDesign)
{
    const auto model = butterworthLadder<8> (2000.0);
    const double five[5] = { 1000, 1600, 2000, 2500, 4000 };
    CutDesigner whole (DesignProfiles::cutFilters), steps (DesignProfiles::cutFilters);
    StateSpaceDesign<8> a, b;
    ASSERT_TRUE (whole.design (model, five, 5, false, a));

    // The stepwise calls go in a fixed order: begin, responses until done, prepareFit, all solves,
    // all refinement iterations, finish. Each budget can be spread over several calls without
    // changing a bit of the result.
    ASSERT_TRUE (steps.begin (model, five, 5, false));
    int rounds = 0;
    while (! steps.responsesDone())
    {
        ASSERT_TRUE (steps.computeResponses (8));
        ++rounds;
    }
    // Four full rounds of 8 and a last one with the remaining 3.
    EXPECT_EQ (rounds, 5); // 35 points, 8 per step
    ASSERT_TRUE (steps.prepareFit());
    EXPECT_EQ (steps.solvesLeft(), 10);
    EXPECT_EQ (steps.iterationsLeft(), 10);
    // The step of 4 does not divide 10, so the last call has only 2 solves left to do.
    while (steps.solvesLeft() > 0)
        ASSERT_TRUE (steps.runSolves (4));
    while (steps.iterationsLeft() > 0)
        ASSERT_TRUE (steps.runRefinement (2));
    ASSERT_TRUE (steps.finish (b));
    EXPECT_EQ (a.coeffs, b.coeffs);
}

// A designer keeps what it made for extra grid points that did not move; a design after others,
// with some or all extra points moved (or after a change of sample rate), must equal the one a fresh
// designer makes.
TEST (StateSpaceDesigner, DesignAfterOthersEqualsAFreshOne)
{
    const auto model = butterworthLadder<8> (2000.0);
    // The next two arrays differ from this one in the upper five points only and in all ten, which
    // covers a mix of kept and renewed points as well as a full renewal.
    const double first[10] = { 100, 120, 150, 180, 200, 1000, 1600, 2000, 2500, 4000 };
    const double halfMoved[10] = { 100, 120, 150, 180, 200, 1100, 1700, 2100, 2600, 4100 };
    const double allMoved[10] = { 90, 110, 140, 170, 190, 900, 1500, 1900, 2400, 3900 };
    struct Case
    {
        const char* name;
        const double* extra;
        double fs;
    };
    const Case cases[] = { { "half moved", halfMoved, 48000.0 },
                           { "all moved", allMoved, 48000.0 },
                           { "same points, new rate", first, 44100.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CutDesigner used (DesignProfiles::cutFilters), fresh (DesignProfiles::cutFilters);
        StateSpaceDesign<8> before, after, expected;
        ASSERT_TRUE (used.design (model, first, 10, false, before));
        // Changing the rate drops the history, so it is left alone in the rows that test what a
        // designer keeps. Both designers are set together and so always share one rate.
        if (c.fs != used.sampleRate())
        {
            used.setSampleRate (c.fs);
            fresh.setSampleRate (c.fs);
        }
        ASSERT_TRUE (used.design (model, c.extra, 10, false, after));
        ASSERT_TRUE (fresh.design (model, c.extra, 10, false, expected));
        EXPECT_EQ (after.coeffs, expected.coeffs);
    }
}

// The second channel of a linked pair takes the first one's design only when every input is the
// same; any difference (model, grid points, warm start) must give its own, independent result.
TEST (StateSpaceDesigner, FollowerTakesOnlyIdenticalDesigns)
{
    const auto model = butterworthLadder<8> (3000.0);
    auto shifted = model;
    // A relative change of 1e-7, far too small to hear in the response, must still count as a
    // different model.
    shifted.element[3] *= 1.0000001;
    const double five[5] = { 1500, 2400, 3000, 3750, 6000 };
    const double moved[5] = { 1500, 2400, 3001, 3750, 6000 };

    CutDesigner leader (DesignProfiles::cutFilters), follower (DesignProfiles::cutFilters);
    // Gets the same calls as the follower but has no leader, so it shows what the follower would
    // have computed by itself.
    CutDesigner alone (DesignProfiles::cutFilters);
    follower.followDesigns (&leader);
    StateSpaceDesign<8> fromLeader, fromFollower, fromAlone;

    struct Case
    {
        const char* name;
        const ContinuousModel<8>* leaderModel;
        const ContinuousModel<8>* ownModel;
        const double* leaderExtra;
        const double* ownExtra;
        bool warm;
    };
    // The rows build on each other, since the designers live through all of them. Before the last
    // row the leader designed with 3000 Hz and the follower with 3001 Hz, so equal arguments alone
    // do not make the warm designs equal.
    const Case cases[] = {
        { "same cold", &model, &model, five, five, false },
        { "same warm", &model, &model, five, five, true },
        { "other model", &model, &shifted, five, five, true },
        { "other grid point", &model, &model, five, moved, false },
        { "same again after a difference", &model, &model, five, five, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The leader goes first in every round, so that its design for the current inputs exists
        // when the follower looks for it.
        ASSERT_TRUE (leader.design (*c.leaderModel, c.leaderExtra, 5, c.warm, fromLeader));
        const bool ok = follower.design (*c.ownModel, c.ownExtra, 5, c.warm, fromFollower);
        ASSERT_TRUE (alone.design (*c.ownModel, c.ownExtra, 5, c.warm, fromAlone));
        ASSERT_TRUE (ok);
        EXPECT_EQ (fromFollower.coeffs, fromAlone.coeffs);
        EXPECT_EQ (follower.isWarm(), alone.isWarm());
        ASSERT_EQ (follower.previousGridSize(), alone.previousGridSize());
        // The phases must match as well as the coefficients, because the next warm design starts
        // from them.
        for (int k = 0; k < alone.previousGridSize(); ++k)
            EXPECT_EQ (follower.targetPhasors()[k], alone.targetPhasors()[k]);
    }
    // The histories parted at "other model": the last warm design started from different phases.
    EXPECT_NE (fromFollower.coeffs, fromLeader.coeffs);
}

TEST (StateSpaceDesigner, DesigningDoesNotAllocate)
{
    ShelfDesigner shelf (DesignProfiles::shelves);
    MidDesigner mid (DesignProfiles::mids);
    CutDesigner cut (DesignProfiles::cutFilters);
    // At this rate the mids use 38 base points, so with 15 extra ones this is the largest grid
    // here, 53 points.
    mid.setSampleRate (96000.0);
    const auto m5 = firstOrderLags();
    const auto m6 = butterworthLadder<6> (1000.0);
    const auto m8 = butterworthLadder<8> (1000.0);
    const std::vector<double> extra (15, 1000.0);
    StateSpaceDesign<5> o5;
    StateSpaceDesign<6> o6;
    StateSpaceDesign<8> o8;

    // Counting starts after the designers, models and extra points are built; only the design
    // calls fall inside. Each designer runs cold and then warm with the same grid size, so both
    // variants are covered.
    test::AllocationScope scope;
    const bool ok = shelf.design (m5, extra.data(), 5, false, o5) && shelf.design (m5, extra.data(), 5, true, o5)
        && mid.design (m6, extra.data(), 15, false, o6) && mid.design (m6, extra.data(), 15, true, o6)
        && cut.design (m8, extra.data(), 10, false, o8) && cut.design (m8, extra.data(), 10, true, o8);
    // Ends the count before the expectations, whose own allocations would otherwise be included.
    const int allocations = scope.finish();
    EXPECT_TRUE (ok);
    EXPECT_EQ (allocations, 0);
}

// The counterpart to the test above: a count of zero there means something only if the counter
// does notice an allocation.
TEST (AllocationCounter, SeesAnAllocation)
{
    test::AllocationScope scope;
    // The volatile pointer keeps the compiler from removing the new and delete as a pair without
    // effect.
    std::vector<int>* volatile p = new std::vector<int> (100);
    const int allocations = scope.finish();
    delete p;
    EXPECT_GE (allocations, 1);
}

} // namespace
} // namespace korvel
