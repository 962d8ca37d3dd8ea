/*
 * Covers what a FilterSection does while its settings change: fades, corner glides, the hand-over
 * between its three slots, the guards on extreme samples, the reset rule and freedom from
 * allocation. Most tests use a Driver, which pushes the settings before each block, and compare
 * the output with the dry input, with a second Driver or with a design from the table. A change
 * glides only once a block has run after the reset, so Driver::start runs one block of silence
 * before a test makes its change. Positions are checked in ticks of k samples, the section's
 * control block size.
 */
#include "AllocationCounter.h"
#include "dsp/MathConstants.h"

#include "eq/cut/CutLadder.h"
#include "eq/cut/FilterSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvel
{
namespace
{

struct Tone
{
    double amplitude, hz;
};

// Each sine starts at phase zero, and the sum is kept in double and rounded to float once per
// sample.
std::vector<float> tones (std::initializer_list<Tone> parts, int length, double fs)
{
    std::vector<float> x (static_cast<std::size_t> (length));
    for (int n = 0; n < length; ++n)
    {
        double v = 0.0;
        for (const auto& t : parts)
            v += t.amplitude * std::sin (2.0 * pi * t.hz * n / fs);
        x[static_cast<std::size_t> (n)] = static_cast<float> (v);
    }
    return x;
}

// Largest step between neighbouring samples, used as a measure of clicks. An end of 0 means the
// whole signal; an end of 3 looks at the steps 0 to 1 and 1 to 2 only.
double largestJump (const std::vector<float>& x, std::size_t end = 0)
{
    double jump = 0.0;
    for (std::size_t n = 1; n < (end > 0 ? std::min (end, x.size()) : x.size()); ++n)
        jump = std::max (jump, std::abs (static_cast<double> (x[n]) - x[n - 1]));
    return jump;
}

double dbAt (const StateSpaceDesign<8>& d, double hz, double fs)
{
    return 20.0 * std::log10 (std::abs (CutDesigner::digitalResponse (d, hz, fs)));
}

// Reference gain from the analogue model. The positions may be fractional, which is what allows a
// comparison in the middle of a glide, where the table has no entry.
double analogueDb (double low, double high, double hz)
{
    CutLadder::Model model;
    CutLadder::buildModel (low, high, model);
    std::complex<double> h;
    EXPECT_TRUE (CutDesigner::analogueResponse (model, hz, h));
    return 20.0 * std::log10 (std::abs (h));
}

// Drives a section the way the engine does: settings pushed before every sub-block.
struct Driver
{
    FilterSection section;
    // Both cuts start switched off.
    int low = 0, high = 10;
    bool eq = true;

    void start (double fs, int l, int h, bool e = true)
    {
        section.prepare (fs);
        set (l, h, e);
        section.reset();
        // The first block after a reset still jumps to pushed settings; later ones glide.
        std::vector<float> silence (128, 0.0f);
        run (silence.data(), 128);
    }
    // Only stores the settings; the section sees them at the next run.
    void set (int l, int h, bool e = true)
    {
        low = l;
        high = h;
        eq = e;
    }
    void run (float* x, int count)
    {
        section.setSettings ({ low, high, eq });
        section.process (x, count);
    }
    // The settings are pushed again for every block, and the last block is shorter when the length
    // is not a multiple of the block size.
    void runAll (std::vector<float>& x, int block = 512)
    {
        for (std::size_t at = 0; at < x.size(); at += static_cast<std::size_t> (block))
            run (x.data() + at, static_cast<int> (std::min<std::size_t> (static_cast<std::size_t> (block), x.size() - at)));
    }
};

// Coefficients are compared exactly, so a glide that merely ends close to the stored design does
// not count as having landed on it.
bool sameDesign (const StateSpaceDesign<8>& a, const StateSpaceDesign<8>& b)
{
    return a.coeffs == b.coeffs;
}

// The parameter is the sample rate in Hz.
class LowCutSwitchOn : public ::testing::TestWithParam<double>
{
};

// "Off" -> "500 Hz": slot 0 fades in over 0.05 s while the corner glides evenly in Hz from 50 to
// 500 Hz over 0.05 s, redesigned on every tick, and lands on the stored design.
TEST_P (LowCutSwitchOn, FadesInWhileTheCornerGlidesAndEndsOnTheStoredDesign)
{
    const double fs = GetParam();
    Driver d;
    d.start (fs, 0, 10);
    const int k = d.section.controlBlockSize();
    const int length = static_cast<int> (0.1 * fs);
    std::vector<float> x = tones ({ { 0.5, 40.0 }, { 0.2, 1000.0 } }, length, fs);
    const std::vector<float> dry = x;

    d.set (6, 10);
    // Both hold the number of samples processed when the event was first seen, with -1 for not
    // yet.
    int fadeDone = -1, glideDone = -1;
    std::vector<double> tickCorners;
    for (int n = 0; n < length; ++n)
    {
        // One sample per call lets the state be read after every sample. It also means the same
        // settings are pushed each time, which must not restart the fade or the glide.
        d.run (x.data() + n, 1);
        const FilterSection& s = d.section;
        EXPECT_FALSE (s.slot (1).isActive());
        EXPECT_FALSE (s.slot (2).isActive());
        EXPECT_TRUE (s.slot (0).isActive());
        if (fadeDone < 0 && s.lowFadePosition() >= 1.0)
            fadeDone = n + 1;
        if (glideDone < 0 && s.lowPosition() == 6.0)
            glideDone = n + 1;
        // The corner is read after the first sample of a tick. The tick that lands on position 6
        // has already set glideDone, so the final 500 Hz is not recorded.
        if (n % k == 0 && glideDone < 0)
        {
            tickCorners.push_back (CutLadder::lowCornerHz (s.lowPosition()));
            EXPECT_EQ (s.slot (0).low(), s.lowPosition()) << "slot 0 not redesigned at tick " << n / k;
        }
        // At the end of a tick the running design is the one made for that tick's position.
        if (n % k == k - 1 && glideDone < 0 && n > length / 5)
        {
            // The wait until n > length / 5 skips the first 0.02 s. An even glide has then reached
            // about 50 + 450 * 0.4 = 230 Hz, and the gain is probed there and an octave to either
            // side.
            const double p = s.slot (0).low();
            const double corner = CutLadder::lowCornerHz (p);
            for (double f : { corner / 2.0, corner, 2.0 * corner })
                EXPECT_NEAR (dbAt (s.slot (0).currentDesign(), f, fs), analogueDb (p, 10.0, f), 0.3)
                    << "position " << p << " at " << f << " Hz";
        }
    }

    EXPECT_NEAR (fadeDone, 0.05 * fs, 2.0);
    // The position moves once per tick, so its end is known only to within k samples, while the
    // fade above is held to two.
    EXPECT_NEAR (glideDone, 0.05 * fs, k);
    ASSERT_GT (tickCorners.size(), 10u);
    const double stepHz = tickCorners[1] - tickCorners[0];
    // Neither the 50 Hz start nor the 500 Hz end is in the list, so n recorded corners stand for n
    // + 1 steps. With steps of 30 Hz, for example, the 14 corners from 80 to 470 Hz would make 15
    // steps, or 450 Hz.
    EXPECT_NEAR (stepHz * static_cast<double> (tickCorners.size() + 1), 450.0, 1e-6); // the first step is taken on the switching tick
    for (std::size_t t = 1; t < tickCorners.size(); ++t)
        EXPECT_NEAR (tickCorners[t] - tickCorners[t - 1], stepHz, 1e-6);

    EXPECT_TRUE (sameDesign (d.section.slot (0).currentDesign(), d.section.designTable().find (6, 10)->design));
    // The switch may make the steepest step of the signal at most a tenth larger than in the dry
    // input; a click would exceed that.
    EXPECT_LT (largestJump (x), 1.1 * largestJump (dry));
}

INSTANTIATE_TEST_SUITE_P (FilterSectionSwitching, LowCutSwitchOn, ::testing::Values (44100.0, 48000.0, 96000.0));

// "8 kHz" -> "Off": slot 1 fades out over 0.05 s while its corner glides toward 1.5 kHz over 0.0425 s.
TEST (FilterSectionSwitching, HighCutSwitchOffFadesOutAndParksAtTheLowestCorner)
{
    const double fs = 48000.0;
    Driver d;
    d.start (fs, 0, 6);
    const int k = d.section.controlBlockSize();
    const int length = static_cast<int> (0.1 * fs);
    std::vector<float> x = tones ({ { 0.5, 200.0 }, { 0.1, 10000.0 } }, length, fs);
    const std::vector<float> dry = x;

    d.set (0, 10);
    int fadeDone = -1, glideDone = -1, slotOff = -1;
    // The glide starts at 8 kHz, and from there the corner may stay or fall but never rise.
    double lastCorner = 8000.0;
    for (int n = 0; n < length; ++n)
    {
        d.run (x.data() + n, 1);
        const FilterSection& s = d.section;
        if (fadeDone < 0 && s.highFadePosition() <= 0.0)
            fadeDone = n + 1;
        if (glideDone < 0 && s.highPosition() == 0.0)
            glideDone = n + 1;
        if (slotOff < 0 && ! s.slot (1).isActive())
            slotOff = n + 1;
        const double corner = CutLadder::highCornerHz (s.highPosition());
        EXPECT_LE (corner, lastCorner);
        lastCorner = corner;
        EXPECT_FALSE (s.slot (0).isActive());
        EXPECT_FALSE (s.slot (2).isActive());
    }
    EXPECT_NEAR (fadeDone, 0.05 * fs, 2.0);
    EXPECT_NEAR (glideDone, 0.0425 * fs, k);
    // The slot has to keep running until its fade has reached 0, as stopping sooner would cut off
    // a path that is still heard. It is then released within one tick.
    EXPECT_GE (slotOff, fadeDone);
    EXPECT_LE (slotOff, fadeDone + k);
    // The position rests at 0, the lowest corner, although the pushed setting is 10; the fade
    // alone is what makes the cut inaudible.
    EXPECT_EQ (d.section.highPosition(), 0.0);
    // Both signals are measured over the same span, up to the sample where the slot stops, so that
    // the limit comes from the same stretch of input.
    EXPECT_LT (largestJump (x, static_cast<std::size_t> (slotOff)), 1.1 * largestJump (dry, static_cast<std::size_t> (slotOff)));

    // Past the fade the output is the input again.
    for (auto n = static_cast<std::size_t> (fadeDone + k); n < x.size(); ++n)
        ASSERT_EQ (x[n], dry[n]) << n;
}

// Both cuts switched on at once: all three slots run during the crossfade, taking turns for their
// warm designs; afterwards only slot 2 runs, on the stored design, with the output of a settled section.
TEST (FilterSectionSwitching, BothCutsOnRunThreeSlotsThenLeaveSlotTwo)
{
    const double fs = 48000.0;
    Driver d;
    d.start (fs, 0, 10);
    const int k = d.section.controlBlockSize();
    const int length = static_cast<int> (0.6 * fs);
    std::vector<float> x = tones ({ { 0.5, 40.0 }, { 0.2, 1000.0 }, { 0.05, 10000.0 } }, length, fs);
    const std::vector<float> dry = x;

    d.set (6, 3);
    // No slot has position -1, so the first design seen in a slot counts as a move.
    std::array<double, 3> lastLow { -1, -1, -1 }, lastHigh { -1, -1, -1 };
    int threeSlotSamples = 0;
    for (int n = 0; n < length; n += k)
    {
        d.run (x.data() + n, k);
        const FilterSection& s = d.section;
        // Counts the slots that took a design between switch steps in this tick. Whole positions
        // such as (6, 3) come from the table and are not counted, while a move to (2.5, 3) is; at
        // most one per tick keeps the design work of a tick bounded.
        int fractionalDesigns = 0;
        for (int j = 0; j < FilterSection::slotCount; ++j)
        {
            const CutSlot& slot = s.slot (j);
            if (! slot.isActive())
                continue;
            const auto slotIndex = static_cast<std::size_t> (j);
            const bool moved = slot.low() != lastLow[slotIndex] || slot.high() != lastHigh[slotIndex];
            if (moved && (slot.low() != std::floor (slot.low()) || slot.high() != std::floor (slot.high())))
                ++fractionalDesigns;
            lastLow[slotIndex] = slot.low();
            lastHigh[slotIndex] = slot.high();
        }
        EXPECT_LE (fractionalDesigns, 1) << "more than one glide design on tick " << n / k;
        if (s.slot (0).isActive() && s.slot (1).isActive() && s.slot (2).isActive())
            threeSlotSamples += k;
        // The fade lasts 2400 samples at 48 kHz, and one more tick is allowed for the slots to be
        // released.
        if (n >= 0.05 * fs + k)
        {
            EXPECT_FALSE (s.slot (0).isActive()) << n;
            EXPECT_FALSE (s.slot (1).isActive()) << n;
            EXPECT_TRUE (s.slot (2).isActive()) << n;
        }
    }
    EXPECT_GE (threeSlotSamples, 0.05 * fs - k);
    EXPECT_TRUE (sameDesign (d.section.slot (2).currentDesign(), d.section.designTable().find (6, 3)->design));
    EXPECT_LT (largestJump (x), 1.1 * largestJump (dry));

    Driver settled;
    // A section that had the final settings from the start serves as the reference. Only the last
    // 480 samples, 10 ms, are compared, and with a tolerance, since the switched filters approach
    // the settled state gradually.
    settled.start (fs, 6, 3);
    std::vector<float> y = dry;
    settled.runAll (y);
    for (auto n = static_cast<std::size_t> (length - 480); n < x.size(); ++n)
        ASSERT_NEAR (x[n], y[n], 1e-4) << n;
}

TEST (FilterSectionSwitching, FilterEqOffPassesTheUnalteredInputAfterItsFade)
{
    const double fs = 48000.0;
    Driver d;
    d.start (fs, 6, 3);
    const int length = 4800;
    std::vector<float> x = tones ({ { 0.5, 40.0 }, { 0.3, 8000.0 } }, length, fs);
    x[3000] = 25000.0f; // passes too once the section is faded out
    const std::vector<float> dry = x;

    d.set (6, 3, false);
    d.runAll (x, 100);
    // Sample 1200 is halfway through the 2400-sample fade, so the filtered path must still be
    // heard there. From sample 2400 on, the output has to equal the input exactly.
    EXPECT_NE (x[1200], dry[1200]);
    for (auto n = static_cast<std::size_t> (0.05 * fs); n < x.size(); ++n)
        ASSERT_EQ (x[n], dry[n]) << n;
    EXPECT_EQ (d.section.eqMix(), 0.0);
}

// Samples of 10000 or more, and non-finite ones, are kept out of the filtered paths; with the
// section mixed out, large samples pass and non-finite ones become 0.
TEST (FilterSectionSwitching, LargeAndNonFiniteSamplesAreGuarded)
{
    // The value -10000 tests the limit itself, which is already guarded, and 9999 the largest
    // whole number below it, which is not.
    struct Case
    {
        float value;
        bool removed; // from the filtered paths
        float passed; // output with the mix at 0
    };
    const float inf = std::numeric_limits<float>::infinity();
    // clang-format off
    const Case cases[] { { 20000.0f, true, 20000.0f }, { -10000.0f, true, -10000.0f }, { 9999.0f, false, 9999.0f },
                         { std::numeric_limits<float>::quiet_NaN(), true, 0.0f }, { -inf, true, 0.0f } };
    // clang-format on
    const int at = 700;
    for (const auto& c : cases)
    {
        for (bool eq : { true, false })
        {
            std::vector<float> x = tones ({ { 0.5, 300.0 } }, 1500, 48000.0);
            std::vector<float> zeroed = x;
            x[at] = c.value;
            zeroed[at] = 0.0f;

            // Two equal sections run side by side, one with the special sample and one with a 0 in
            // its place. If the guard removes the sample, the outputs agree exactly, also
            // afterwards, so nothing of it stays in the filter state.
            Driver a, b;
            a.start (48000.0, 6, 3, eq);
            b.start (48000.0, 6, 3, eq);
            a.runAll (x);
            b.runAll (zeroed);
            for (std::size_t n = 0; n < 1500; ++n)
            {
                ASSERT_TRUE (std::isfinite (x[n]));
                // With the mix at 0, only the special sample itself may differ from the zeroed
                // run.
                if (n == static_cast<std::size_t> (at) && ! eq)
                {
                    EXPECT_EQ (x[n], c.passed) << c.value;
                }
                else if (c.removed || ! eq)
                {
                    ASSERT_EQ (x[n], zeroed[n]) << c.value << " eq " << eq << " at " << n;
                }
            }
            if (! c.removed && eq)
            {
                // Shows that the guard does not start too low: a value of 9999 has to leave a
                // clear trace in the output.
                float response = 0.0f;
                for (auto n = static_cast<std::size_t> (at); n < 1500; ++n)
                    response = std::max (response, std::abs (x[n] - zeroed[n]));
                EXPECT_GT (response, 1000.0f); // just below the limit the sample is filtered
            }
        }
    }
}

// Both cuts off and every fade settled: the section is its guards alone, with "filter_eq" on and
// after it has faded out alike.
TEST (FilterSectionSwitching, BothCutsOffPassTheGuardedInput)
{
    struct Case
    {
        float value;
        float withEq;    // output with the section mixed in
        float withoutEq; // output with the mix at 0
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = 1e-39f; // below the smallest normal float
    // clang-format off
    const Case cases[] { { 0.25f, 0.25f, 0.25f }, { -0.7f, -0.7f, -0.7f }, { 20000.0f, 0.0f, 20000.0f },
                         { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f }, { -inf, 0.0f, 0.0f },
                         { -tiny, -0.0f, -0.0f } };
    // clang-format on
    for (bool eq : { true, false })
    {
        // Starts with the section mixed in either way, then runs 4800 samples, twice the length of
        // the fade, so that the mix has come to rest at exactly 0 or 1 before the values are sent.
        Driver d;
        d.start (48000.0, 0, 10, true);
        std::vector<float> settle (4800, 0.0f);
        d.set (0, 10, eq);
        d.runAll (settle, 100);
        ASSERT_EQ (d.section.eqMix(), eq ? 1.0 : 0.0);

        std::vector<float> x (std::size (cases));
        for (std::size_t k = 0; k < x.size(); ++k)
            x[k] = cases[k].value;
        d.run (x.data(), static_cast<int> (x.size()));
        for (std::size_t k = 0; k < x.size(); ++k)
        {
            const float expected = eq ? cases[k].withEq : cases[k].withoutEq;
            EXPECT_EQ (x[k], expected) << cases[k].value << " eq " << eq;
            // Since -0.0 equals 0.0 in a comparison, the sign is checked separately; a tiny
            // negative sample must become -0.0.
            EXPECT_EQ (std::signbit (x[k]), std::signbit (expected)) << cases[k].value << " eq " << eq;
        }
    }
}

// Setting, resetting and processing are interleaved here on purpose: the same setSettings call
// jumps or glides depending on whether a block has been processed since the reset.
TEST (FilterSectionLifecycle, ResetAndTheFirstBlockAfterItApplySettingsWithoutGliding)
{
    FilterSection s;
    s.prepare (48000.0);
    s.setSettings ({ 4, 2, true });
    s.reset();
    EXPECT_EQ (s.lowPosition(), 4.0);
    EXPECT_EQ (s.highPosition(), 2.0);
    EXPECT_EQ (s.lowFadePosition(), 1.0);
    EXPECT_EQ (s.highFadePosition(), 1.0);
    EXPECT_FALSE (s.slot (0).isActive());
    EXPECT_FALSE (s.slot (1).isActive());
    EXPECT_TRUE (sameDesign (s.slot (2).currentDesign(), s.designTable().find (4, 2)->design));

    // Settings pushed between a reset and the first block still jump.
    s.setSettings ({ 0, 7, true });
    std::vector<float> x (64, 0.25f);
    s.process (x.data(), 64);
    EXPECT_EQ (s.highPosition(), 7.0);
    EXPECT_EQ (s.lowFadePosition(), 0.0);
    EXPECT_TRUE (sameDesign (s.slot (1).currentDesign(), s.designTable().find (0, 7)->design));

    // Later changes glide.
    s.setSettings ({ 0, 9, true });
    // At 48 kHz 64 samples are little more than a millisecond, so the position must have left 7
    // but cannot have reached 9 yet.
    s.process (x.data(), 64);
    EXPECT_GT (s.highPosition(), 7.0);
    EXPECT_LT (s.highPosition(), 9.0);
}

// Switching, gliding and redesigning inside process allocate nothing, with or without a table.
TEST (FilterSectionRealTime, ProcessDoesNotAllocate)
{
    // The unprepared pass calls process without prepare, which has to work without allocating as
    // well.
    for (bool prepared : { true, false })
    {
        Driver d;
        if (prepared)
            d.start (48000.0, 0, 10);
        std::vector<float> x = tones ({ { 0.5, 100.0 }, { 0.2, 6000.0 } }, 9600, 48000.0);
        // The scope opens only after the driver and the signal have been built, since those
        // allocate. Each change below comes 512 samples after the last, well inside a 2400-sample
        // fade, so fades and glides are interrupted midway.
        test::AllocationScope scope;
        d.set (3, 10);
        d.run (x.data(), 512);
        d.set (8, 1, false);
        d.run (x.data() + 512, 512);
        d.set (8, 1, true);
        d.run (x.data() + 1024, 512);
        d.set (0, 10);
        // Fifteen full blocks fit from sample 1536 on; the last 384 samples are not processed.
        for (int at = 1536; at + 512 <= 9600; at += 512)
            d.run (x.data() + at, 512);
        EXPECT_EQ (scope.finish(), 0) << (prepared ? "prepared" : "unprepared");
    }
}

} // namespace
} // namespace korvel
