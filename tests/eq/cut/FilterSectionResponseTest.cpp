/*
 * Checks the gain of a FilterSection in two ways: by evaluating its designs in the frequency
 * domain, and by sending a signal through process and measuring what comes out. The fixture tests
 * share one section prepared at 48 kHz and read designs from its table, while the processing tests
 * build their own and call prepare, setSettings and reset in that order before the first block.
 * Low position 0 and high position 10 mean off, so the pair (0, 10) has no stored design.
 */
#include "TestSignals.h"

#include "dsp/MathConstants.h"
#include "eq/cut/CutLadder.h"
#include "eq/cut/FilterSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace korvel
{
namespace
{

double designDb (const StateSpaceDesign<8>& d, double hz, double fs)
{
    return 20.0 * std::log10 (std::abs (CutDesigner::digitalResponse (d, hz, fs)));
}

void push (FilterSection& s, int low, int high, bool eq) { s.setSettings ({ low, high, eq }); }

// Gain of the processed path for a steady sine, demodulated over whole cycles after settling.
double processedDb (FilterSection& s, double hz, double fs)
{
    // The first 0.3 s are left out of the measurement so that the start-up transient has died
    // away. At 50 Hz and 48 kHz that is 14400 samples to settle, then 10 cycles or 9600 samples to
    // measure.
    const int settle = static_cast<int> (0.3 * fs);
    const int cycles = static_cast<int> (std::ceil (0.2 * hz));
    const int length = static_cast<int> (std::lround (cycles * fs / hz));
    std::vector<float> buffer = test::sine (settle + length, 0.5, hz, fs);
    for (std::size_t at = 0; at < buffer.size(); at += 512)
        s.process (buffer.data() + at, static_cast<int> (std::min<std::size_t> (512, buffer.size() - at)));
    return 20.0 * std::log10 (test::amplitudeAt (buffer, settle, length, hz, fs) / 0.5);
}

class FilterResponse : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        section = new FilterSection();
        section->prepare (48000.0);
    }
    static void TearDownTestSuite() { delete section; }

    // Returns a reference into the shared section's table, so it is usable only while that section
    // lives. Callers pass pairs that have a design, as the entry is dereferenced straight after
    // the check.
    const StateSpaceDesign<8>& stored (int low, int high) const
    {
        const auto* e = section->designTable().find (low, high);
        EXPECT_NE (e, nullptr);
        return e->design;
    }

    static FilterSection* section;
};

FilterSection* FilterResponse::section = nullptr;

TEST_F (FilterResponse, StatedFiguresOfTheFiftyHertzAndFifteenHundredHertzCuts)
{
    const auto& low = stored (1, 10);
    EXPECT_NEAR (designDb (low, 50.0, 48000.0), -4.0, 0.25);
    EXPECT_NEAR (designDb (low, 1000.0, 48000.0), 0.0, 0.05);

    // Steepest octave below the corner, in 1/12-octave steps down to 6 Hz.
    double steepest = 0.0;
    // i = 36 gives f = 50 / 8 = 6.25 Hz, whose lower octave point is 3.125 Hz.
    for (int i = 0; i <= 36; ++i)
    {
        const double f = 50.0 * std::pow (2.0, -i / 12.0);
        steepest = std::max (steepest, designDb (low, f, 48000.0) - designDb (low, f / 2.0, 48000.0));
    }
    EXPECT_NEAR (steepest, 18.0, 2.0);

    const auto& high = stored (0, 0);
    EXPECT_NEAR (designDb (high, 2000.0, 48000.0), -9.0, 0.5);
    EXPECT_NEAR (designDb (high, 5000.0, 48000.0), -31.0, 0.5);
    EXPECT_NEAR (designDb (high, 100.0, 48000.0), 0.0, 0.25);
}

// The stored designs' -3 dB points lie within 15 % of the switch labels (low cuts 6-13 % above,
// high cuts 2-14 % below), and two octaves into the passband the gain is within 0.25 dB of 0.
TEST_F (FilterResponse, EveryPositionHasItsCornerNearTheLabelAndAFlatPassband)
{
    for (int low = 1; low <= 10; ++low)
    {
        const auto& d = stored (low, 10);
        const double nominal = CutLadder::lowCornerHz (low);
        // Bisection for the -3 dB point: the gain rises with frequency here, so a midpoint below
        // -3 dB becomes the new lower bound. The geometric mean halves the interval in octaves,
        // not in Hz.
        double lo = 5.0, hi = 20000.0;
        for (int i = 0; i < 60; ++i)
        {
            const double mid = std::sqrt (lo * hi);
            (designDb (d, mid, 48000.0) < -3.0 ? lo : hi) = mid;
        }
        EXPECT_NEAR (lo / nominal, 1.0, 0.15) << "low position " << low;
        // The cap keeps the probe below the 24 kHz Nyquist frequency when four times the corner
        // would pass it.
        EXPECT_NEAR (designDb (d, std::min (4.0 * nominal, 20000.0), 48000.0), 0.0, 0.25) << "low position " << low;
    }
    for (int high = 0; high <= 9; ++high)
    {
        const auto& d = stored (0, high);
        const double nominal = CutLadder::highCornerHz (high);
        // The upper bound stays just under Nyquist, and the comparison is reversed because a high
        // cut's gain falls with frequency.
        double lo = 100.0, hi = 23900.0;
        for (int i = 0; i < 60; ++i)
        {
            const double mid = std::sqrt (lo * hi);
            (designDb (d, mid, 48000.0) > -3.0 ? lo : hi) = mid;
        }
        EXPECT_NEAR (lo / nominal, 1.0, 0.15) << "high position " << high;
        EXPECT_NEAR (designDb (d, nominal / 4.0, 48000.0), 0.0, 0.25) << "high position " << high;
    }
}

TEST_F (FilterResponse, OnlyThePairWithBothCutsOffIsMissingFromTheTable)
{
    for (int low = 0; low <= 10; ++low)
        for (int high = 0; high <= 10; ++high)
            EXPECT_EQ (section->designTable().find (low, high) != nullptr, ! (low == 0 && high == 10))
                << low << ", " << high;
    // Positions between two switch steps are not stored either.
    EXPECT_EQ (section->designTable().find (2.5, 3.0), nullptr);
}

// The processed path follows the running design, for each of the three slots.
TEST (FilterSectionProcessing, SteadyToneGainsMatchTheRunningDesign)
{
    struct Case
    {
        int low, high, slot;
        double hz;
    };
    const Case cases[] { { 1, 10, 0, 50.0 }, { 0, 0, 1, 2000.0 }, { 0, 0, 1, 5000.0 }, { 4, 6, 2, 150.0 }, { 4, 6, 2, 8000.0 } };
    for (const auto& c : cases)
    {
        FilterSection s;
        s.prepare (48000.0);
        push (s, c.low, c.high, true);
        // Resetting after the settings are pushed makes them take effect at once, so the tone
        // meets the final design from its first sample.
        s.reset();
        const double expected = designDb (s.slot (c.slot).currentDesign(), c.hz, 48000.0);
        EXPECT_NEAR (processedDb (s, c.hz, 48000.0), expected, 0.05) << c.low << ", " << c.high << " at " << c.hz;
    }
}

TEST (FilterSectionProcessing, BothCutsOffWithFilterEqOnIsTheIdentity)
{
    FilterSection s;
    s.prepare (48000.0);
    push (s, 0, 10, true);
    s.reset();

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> in (4800), out;
    for (auto& v : in)
        v = noise (rng);
    out = in;
    for (int at = 0; at < 4800; at += 480)
    {
        push (s, 0, 10, true);
        s.process (out.data() + at, 480);
    }
    // Exact equality, not a tolerance: with both cuts off the samples must not pass through any
    // filter arithmetic that rounds.
    EXPECT_EQ (out, in);
    for (int k = 0; k < FilterSection::slotCount; ++k)
        EXPECT_FALSE (s.slot (k).isActive());
}

} // namespace
} // namespace korvel
