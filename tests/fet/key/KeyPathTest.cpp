/*
 * Tests the filters that shape a compressor's key signal, their fades, and the response curve
 * drawn for them. A path moves its shared ramps once per sample with advance() and then filters
 * each channel with process(). Settings either fade in or jump, by the second argument of
 * setSettings(), whose result asks the caller to prime a path that is just starting. Steady tones
 * and closed-form values check the sound and the curve against each other, and freshly prepared
 * paths serve as references for reset and priming.
 */
#include "fet/key/KeyPath.h"
#include "AllocationCounter.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace korvel;

namespace
{

constexpr double fs = 48000.0;

// Frequencies spaced evenly on a log scale: k = 0 gives 20 Hz and k = 321 gives 20 kHz, 322 points
// in all.
double displayHz (int k) { return 20.0 * std::pow (1000.0, k / 321.0); }

// One sample on one channel. For a second channel the tests call process() directly, since another
// advance() would run the fades at double speed.
double step (FetKeyPath& kp, double x, int channel = 0)
{
    kp.advance();
    return kp.process (x, channel);
}

// Steady-state gain in dB of the key path for a sine at f (an integer divisor of fs).
double measuredGainDb (const FetKeyPath& prepared, double f)
{
    // Works on a copy, so one prepared path can be measured at many frequencies, each time from
    // the same state.
    FetKeyPath kp = prepared;
    // Half a second for the filters to settle and half a second to measure. The window holds whole
    // cycles of the test tones, 25 of them at 50 Hz, so no part cycle biases the sums.
    const int settle = 24000, window = 24000;
    double in2 = 0.0, out2 = 0.0;
    for (int n = 0; n < settle + window; ++n)
    {
        const double x = std::sin (2.0 * pi * f * n / fs);
        const double y = step (kp, x);
        if (n >= settle)
        {
            in2 += x * x;
            out2 += y * y;
        }
    }
    // A ratio of powers, hence the factor 10 and not 20.
    return 10.0 * std::log10 (out2 / in2);
}

FetKeyPath preparedPath (const FetKeySettings& s)
{
    FetKeyPath kp;
    kp.prepare (fs);
    // With false the settings jump into place, so the blend and the bands do not start with a
    // fade.
    kp.setSettings (s, false);
    return kp;
}

} // namespace

TEST (KeyPath, EveryFeatureOffIsInactiveIdentityAndFlat)
{
    FetKeySettings s;
    // These values belong to bands that stay switched off, and HF make-up, link and mix are not
    // part of the key path. None of them may turn it on.
    s.lsHz = 300.0;
    s.lsDb = 12.0;
    s.blQ = 4.0;
    s.hpSlope = 24;
    s.hf = true;
    s.link = false;
    s.mix = 0.3;
    FetKeyPath kp;
    kp.prepare (fs);
    EXPECT_FALSE (kp.setSettings (s, true));
    EXPECT_FALSE (FetKeyPath::needed (s));
    EXPECT_FALSE (kp.active());
    EXPECT_EQ (kp.blend(), 0.0);
    EXPECT_FALSE (kp.keyEq().active());
    // Compared exactly, from 3.5e-9 up to 1e6: an inactive path returns its input and not a
    // filtered copy of it.
    for (double x : { 0.0, 0.25, -1.0, 3.5e-9, 1e6 })
        EXPECT_EQ (step (kp, x), x);
    for (int k = 0; k < 322; ++k)
        EXPECT_EQ (keyResponseDb (s, displayHz (k), fs), 0.0);
}

TEST (KeyPath, EachFeatureTurnsThePathOnAndOff)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*enable) (FetKeySettings&);
    };
    const Case cases[] = {
        { "scf", [] (FetKeySettings& s) { s.scfHz = 120.0; } },
        { "punch", [] (FetKeySettings& s) { s.punch = true; } },
        { "ls", [] (FetKeySettings& s) { s.lsOn = true; } },
        { "bl", [] (FetKeySettings& s) { s.blOn = true; } },
        { "hs", [] (FetKeySettings& s) { s.hsOn = true; } },
        { "lp", [] (FetKeySettings& s) { s.lpOn = true; } },
    };
    for (const auto& c : cases)
    {
        FetKeySettings on;
        c.enable (on);
        EXPECT_TRUE (FetKeyPath::needed (on)) << c.name;

        // Running: the caller is asked to prime, then the blend rises.
        FetKeyPath kp = preparedPath ({});
        // The result is true only when a running path starts from a blend of 0. The filters then
        // have no past, and the caller has to prime them.
        EXPECT_TRUE (kp.setSettings (on, true)) << c.name;
        EXPECT_TRUE (kp.active()) << c.name;
        EXPECT_EQ (kp.blend(), 0.0) << c.name;
        EXPECT_EQ (kp.blendTarget(), 1.0) << c.name;
        // One sample lifts the blend off 0, which is what makes the repeated call below return
        // false.
        step (kp, 0.1);
        EXPECT_FALSE (kp.setSettings (on, true)) << c.name; // already blending: no second priming

        // Not running: the blend jumps, nothing to prime.
        FetKeyPath idle = preparedPath ({});
        EXPECT_FALSE (idle.setSettings (on, false)) << c.name;
        EXPECT_EQ (idle.blend(), 1.0) << c.name;
        EXPECT_FALSE (idle.setSettings ({}, false)) << c.name;
        EXPECT_EQ (idle.blend(), 0.0) << c.name;
        EXPECT_FALSE (idle.active()) << c.name;
    }
}

TEST (KeyPath, SidechainBlendsInAndOutOver50ms)
{
    FetKeySettings on;
    on.scfHz = 150.0;
    FetKeyPath kp = preparedPath ({});
    ASSERT_TRUE (kp.setSettings (on, true));
    const int length = 2400; // 50 ms
    for (int n = 1; n <= length; ++n)
    {
        // The blend grows by 1/2400 with each sample, whatever the input is.
        step (kp, 0.5);
        if (n == length / 2)
        {
            EXPECT_NEAR (kp.blend(), 0.5, 1e-9);
        }
        if (n == length - 1)
        {
            EXPECT_LT (kp.blend(), 1.0);
        }
    }
    // Adding 1/2400 many times leaves a rounding error, so the value is only near 1 here. One more
    // step has to bring it to exactly 1.
    EXPECT_NEAR (kp.blend(), 1.0, 1e-9);
    step (kp, 0.5);
    EXPECT_EQ (kp.blend(), 1.0);

    EXPECT_FALSE (kp.setSettings ({}, true));
    for (int n = 1; n <= length; ++n)
    {
        // The path must stay active for the whole fade-out. If it went inactive at the switch, the
        // filtered key would be cut off at once.
        EXPECT_TRUE (kp.active());
        step (kp, 0.5);
    }
    EXPECT_NEAR (kp.blend(), 0.0, 1e-9);
    step (kp, 0.5);
    EXPECT_EQ (kp.blend(), 0.0);
    EXPECT_FALSE (kp.active());
}

TEST (KeyPath, PrimingStartsTheKeyFiltersFromRest)
{
    FetKeySettings s12;
    s12.scfHz = 300.0;
    s12.hpSlope = 12;
    FetKeySettings s24 = s12;
    s24.hpSlope = 24;

    // Run with the 12 dB slope, switch off and let the blend reach 0.
    FetKeyPath kp = preparedPath ({});
    kp.setSettings (s12, true);
    // 3000 samples are more than the 2400 of the blend, so it has reached its end before the next
    // change.
    for (int n = 0; n < 3000; ++n)
        step (kp, std::sin (0.01 * n));
    kp.setSettings ({}, true);
    for (int n = 0; n < 3000; ++n)
        step (kp, std::sin (0.01 * n));
    ASSERT_EQ (kp.blend(), 0.0);

    // Switching on again with a new slope primes: no crossfade, cleared states.
    ASSERT_TRUE (kp.setSettings (s24, true));
    EXPECT_FALSE (kp.sidechainFilter().crossfading());
    EXPECT_EQ (kp.sidechainFilter().slope(), 24);
    FetKeyPath fresh = preparedPath (s24);
    for (int n = 0; n < 200; ++n)
    {
        const double x = std::cos (0.003 * n);
        // kp's blend is still rising from 0 while the fresh path stands at 1, yet the outputs must
        // be equal. So process() returns the filtered key without the blend applied to it.
        EXPECT_EQ (step (kp, x), step (fresh, x)) << n;
    }
}

TEST (KeyPath, SlopeChangeCrossfadesOver20msWithoutClick)
{
    // A low tone far below the cutoff: the filter output is small, so any
    // restart of the filter states would show as a jump.
    FetKeySettings s;
    s.scfHz = 200.0;
    s.hpSlope = 12;
    FetKeyPath kp = preparedPath (s);
    const double f = 40.0;
    // A period of 40 Hz is 1200 samples and 48300 is 40.25 periods, so the switch falls on the
    // maximum, where a restart makes the largest jump.
    const int switchAt = 48300; // a peak of the tone
    int n = 0;
    double prev = 0.0, steadyStep = 0.0;
    for (; n < switchAt; ++n)
    {
        const double y = step (kp, std::sin (2.0 * pi * f * n / fs));
        // The first half second is left out, so that the settling of the filter does not raise the
        // reference step.
        if (n > 24000)
            steadyStep = std::max (steadyStep, std::abs (y - prev));
        prev = y;
    }

    s.hpSlope = 24;
    EXPECT_FALSE (kp.setSettings (s, true));
    ASSERT_TRUE (kp.sidechainFilter().crossfading());
    EXPECT_EQ (kp.sidechainFilter().slope(), 24);

    // Reference without crossfade: the slope filter is set with crossfade disallowed.
    SlopeFilter hardFilter (SlopeFilter::Mode::highPass);
    hardFilter.prepare (fs);
    hardFilter.set (200.0, 12, false);
    double hardPrev = 0.0, hardStep = 0.0, fadePrev = prev, fadeStep = 0.0;
    for (int m = 0; m < switchAt + 2400; ++m)
    {
        const double x = std::sin (2.0 * pi * f * m / fs);
        // Changes the slope at the same sample as the path above, but with no fade.
        if (m == switchAt)
            hardFilter.set (200.0, 24, false);
        const double y = hardFilter.process (x, 0);
        if (m >= switchAt)
            hardStep = std::max (hardStep, std::abs (y - hardPrev));
        hardPrev = y;
    }
    // n runs on from the first loop, so the tone keeps its phase and any jump comes from the
    // filter.
    for (int m = 1; m <= 2400; ++m, ++n)
    {
        const double y = step (kp, std::sin (2.0 * pi * f * n / fs));
        fadeStep = std::max (fadeStep, std::abs (y - fadePrev));
        fadePrev = y;
        // The fade takes 960 samples, 20 ms: half done at 480, still running at 959 and over at
        // 960.
        if (m == 480)
        {
            EXPECT_NEAR (kp.sidechainFilter().crossfadeAmount(), 0.5, 1e-9);
        }
        if (m == 959)
        {
            EXPECT_TRUE (kp.sidechainFilter().crossfading());
        }
        if (m == 960)
        {
            EXPECT_FALSE (kp.sidechainFilter().crossfading());
        }
    }
    // Restarting the filter jumps by about the full input; the crossfade
    // stays within a few steady-state steps of the small filtered tone.
    EXPECT_GT (hardStep, 0.5);
    // At a fifth of the cutoff the 12 dB slope leaves about 0.04 of the tone, which moves at most
    // about 0.0002 per sample. Six such steps are about 0.0013, under the fixed limit below.
    EXPECT_LT (fadeStep, 6.0 * steadyStep);
    EXPECT_LT (fadeStep, 0.002);
}

TEST (KeyPath, PunchAloneTiltsTheKeyButNotTheDisplay)
{
    FetKeySettings s;
    s.punch = true;
    const FetKeyPath kp = preparedPath (s);
    ASSERT_TRUE (kp.active());

    PunchTilt tilt;
    tilt.prepare (fs);
    // Near 0 Hz the factor 0.2692465 alone remains, and 20 log10 of it is -11.4 dB.
    EXPECT_NEAR (20.0 * std::log10 (tilt.magnitude (5.0)), -11.4, 0.1);
    // At Nyquist each section gives tan(pi fp / fs) / tan(pi fz / fs).
    const double nyquist = 0.2692465 * std::tan (pi * 98.9 / fs) / std::tan (pi * 35.2 / fs)
        * std::tan (pi * 464.0 / fs) / std::tan (pi * 268.8 / fs)
        * std::tan (pi * 3413.3 / fs) / std::tan (pi * 1207.7 / fs);
    EXPECT_NEAR (tilt.magnitude (0.5 * fs), nyquist, 1e-9);
    EXPECT_NEAR (20.0 * std::log10 (tilt.magnitude (0.5 * fs)), 11.3, 0.2);

    // Measures the real path against the tilt's own formula. The display must stay at exactly 0
    // dB, as it leaves punch out.
    for (double f : { 50.0, 400.0, 3000.0, 12000.0 })
    {
        EXPECT_NEAR (measuredGainDb (kp, f), 20.0 * std::log10 (tilt.magnitude (f)), 0.02) << f;
        EXPECT_EQ (keyResponseDb (s, f, fs), 0.0) << f;
    }
}

TEST (KeyPath, ResponseOfSingleBandsAtTheirDefiningPoints)
{
    // About -3.01 dB. At its cutoff a filter must have this gain whatever its slope.
    const double halfPower = 10.0 * std::log10 (0.5);
    for (int slope : { 6, 12, 24 })
    {
        FetKeySettings hp;
        hp.scfHz = 1000.0;
        hp.hpSlope = slope;
        EXPECT_NEAR (keyResponseDb (hp, 1000.0, fs), halfPower, 1e-9) << slope;
        // The integer division gives 1, 2 or 4 steps of 6.02 dB, so the 24 dB slope falls by 24.08
        // dB per octave.
        const double perOctave = slope / 6 * 20.0 * std::log10 (2.0);
        // Both points lie far below the 1000 Hz cutoff, where the curve is close to a straight
        // line.
        EXPECT_NEAR (keyResponseDb (hp, 20.0, fs), keyResponseDb (hp, 40.0, fs) - perOctave, 0.1) << slope;
        EXPECT_NEAR (keyResponseDb (hp, 0.45 * fs, fs), 0.0, 0.01) << slope;

        FetKeySettings lp;
        lp.lpOn = true;
        lp.lpHz = 5000.0;
        lp.lpSlope = slope;
        EXPECT_NEAR (keyResponseDb (lp, 5000.0, fs), halfPower, 1e-9) << slope;
        EXPECT_NEAR (keyResponseDb (lp, 10.0, fs), 0.0, 1e-4) << slope;
    }

    for (double g : { -18.0, -6.0, 9.0, 18.0 })
    {
        FetKeySettings bell;
        bell.blOn = true;
        bell.blHz = 1500.0;
        bell.blDb = g;
        bell.blQ = 3.0;
        // A bell reaches its full gain at its centre. A shelf has half its gain in dB at its
        // corner, 4.5 dB for a setting of 9 dB, and nears the full value at its far end.
        EXPECT_NEAR (keyResponseDb (bell, 1500.0, fs), g, 1e-9) << g;

        FetKeySettings ls;
        ls.lsOn = true;
        ls.lsHz = 200.0;
        ls.lsDb = g;
        EXPECT_NEAR (keyResponseDb (ls, 200.0, fs), 0.5 * g, 1e-9) << g;
        EXPECT_NEAR (keyResponseDb (ls, 5.0, fs), g, 0.05) << g;
        EXPECT_NEAR (keyResponseDb (ls, 20000.0, fs), 0.0, 0.01) << g;

        FetKeySettings hs;
        hs.hsOn = true;
        hs.hsHz = 3000.0;
        hs.hsDb = g;
        EXPECT_NEAR (keyResponseDb (hs, 3000.0, fs), 0.5 * g, 1e-9) << g;
        // Checked at half the sample rate to 1e-9: the high shelf must reach its full gain there
        // and not fall short of it.
        EXPECT_NEAR (keyResponseDb (hs, 0.5 * fs, fs), g, 1e-9) << g;
        EXPECT_NEAR (keyResponseDb (hs, 20.0, fs), 0.0, 0.01) << g;
    }
}

TEST (KeyPath, ResponseIsTheProductOfTheEnabledBands)
{
    FetKeySettings all;
    all.scfHz = 90.0;
    all.hpSlope = 24;
    all.lsOn = all.blOn = all.hsOn = all.lpOn = true;
    all.lsHz = 250.0;
    all.lsDb = 6.0;
    all.blHz = 1000.0;
    all.blDb = -9.0;
    all.blQ = 2.0;
    all.hsHz = 4000.0;
    all.hsDb = 4.0;
    all.lpHz = 9000.0;
    all.lpSlope = 12;
    all.punch = true;

    // Switches off the filter and each band, then lets the caller switch one on again. The gains
    // and frequencies of the bands stay as they are in the full set.
    auto only = [&] (void (*keep) (FetKeySettings&)) {
        FetKeySettings s = all;
        s.scfHz = 0.0;
        s.lsOn = s.blOn = s.hsOn = s.lpOn = false;
        keep (s);
        return s;
    };
    // Punch stays on in each part, which does not matter as the display ignores it.
    const FetKeySettings parts[] = {
        only ([] (FetKeySettings& s) { s.scfHz = 90.0; }),
        only ([] (FetKeySettings& s) { s.lsOn = true; }),
        only ([] (FetKeySettings& s) { s.blOn = true; }),
        only ([] (FetKeySettings& s) { s.hsOn = true; }),
        only ([] (FetKeySettings& s) { s.lpOn = true; }),
    };
    for (int k = 0; k < 322; k += 7)
    {
        const double f = displayHz (k);
        double sum = 0.0;
        for (const auto& p : parts)
            sum += keyResponseDb (p, f, fs);
        EXPECT_NEAR (keyResponseDb (all, f, fs), sum, 1e-9) << f;
    }

    // The display agrees with what the key path does to a steady tone.
    all.punch = false;
    const FetKeyPath kp = preparedPath (all);
    for (double f : { 50.0, 100.0, 200.0, 400.0, 1000.0, 2000.0, 3000.0, 6000.0, 12000.0 })
        EXPECT_NEAR (measuredGainDb (kp, f), keyResponseDb (all, f, fs), 0.02) << f;
}

TEST (KeyPath, ResponseLimitsAndFallbacks)
{
    FetKeySettings a, b;
    a.lpOn = b.lpOn = true;
    // 0.49 fs is 23520 Hz here. Any higher setting has to give the same curve as that limit.
    a.lpHz = 30000.0; // beyond 0.49 fs
    b.lpHz = 0.49 * fs;
    EXPECT_NEAR (keyResponseDb (a, 15000.0, fs), keyResponseDb (b, 15000.0, fs), 1e-12);

    a = b = {};
    a.scfHz = 1.0; // raised to 5 Hz in the design
    b.scfHz = 5.0;
    a.hpSlope = 18; // not 12 or 24: 6 dB/oct
    b.hpSlope = 6;
    EXPECT_NEAR (keyResponseDb (a, 30.0, fs), keyResponseDb (b, 30.0, fs), 1e-12);

    a = {};
    a.scfHz = 2000.0;
    a.hpSlope = 24;
    // The slope alone would give about -504 dB at this frequency, so the curve has to stop at its
    // floor.
    EXPECT_EQ (keyResponseDb (a, 0.001, fs), -180.0);

    SlopeFilter f;
    f.prepare (fs);
    f.set (100.0, 18, false);
    // The fallback for an unknown slope is in the filter itself, not just in the response curve.
    EXPECT_EQ (f.slope(), 6);
}

TEST (KeyEq, GainAndFrequencyGlideEvery16SamplesWith10msTimeConstant)
{
    FetKeySettings s;
    s.lsOn = true;
    s.lsHz = 100.0;
    s.lsDb = 0.0;
    KeyEq eq;
    eq.prepare (fs);
    eq.update (s, false);
    ASSERT_EQ (eq.bandAmount (0), 1.0);

    s.lsDb = 12.0;
    s.lsHz = 400.0;
    eq.update (s, true);
    // The share of the remaining distance covered by each update, about 0.0328. The first update
    // thus moves the gain from 0 to about 0.39 dB.
    const double c = 1.0 - std::exp (-16.0 / (0.01 * fs));
    for (int n = 1; n <= 15; ++n)
        eq.advance();
    // After 15 samples nothing has moved yet: the glide goes on with the 16th.
    EXPECT_EQ (eq.bandGainDb (0), 0.0);
    eq.advance();
    EXPECT_NEAR (eq.bandGainDb (0), 12.0 * c, 1e-12);
    for (int n = 17; n <= 480; ++n)
        eq.advance();
    // 480 samples are 30 updates and one time constant, so 63 % of the way is done, about 7.6 of
    // 12 dB.
    EXPECT_NEAR (eq.bandGainDb (0), 12.0 * (1.0 - std::pow (1.0 - c, 30)), 1e-9);
    // Frequency glides in octaves and not in Hz. From 100 to 400 Hz is two octaves, of which 1.26
    // are done, which is about 240 Hz.
    EXPECT_NEAR (std::log2 (eq.bandHz (0)), std::log2 (100.0) + 2.0 * (1.0 - std::pow (1.0 - c, 30)), 1e-9);
    for (int n = 0; n < 48000; ++n)
        eq.advance();
    // A second is 100 time constants, and by then the gain must equal its target exactly.
    EXPECT_EQ (eq.bandGainDb (0), 12.0);
    EXPECT_NEAR (eq.bandHz (0), 400.0, 1e-9);
}

TEST (KeyEq, BandEnablesFadeOver20msAndStartAtTheirSettings)
{
    KeyEq eq;
    eq.prepare (fs);
    FetKeySettings s;
    eq.update (s, false);
    EXPECT_FALSE (eq.active());

    s.blOn = true;
    s.blDb = -12.0;
    s.blHz = 700.0;
    s.blQ = 5.0;
    eq.update (s, true);
    EXPECT_TRUE (eq.active());
    // Switched on from silence: no glide from the old values.
    EXPECT_EQ (eq.bandGainDb (1), -12.0);
    EXPECT_NEAR (eq.bandHz (1), 700.0, 1e-9);
    EXPECT_NEAR (eq.bandQ (1), 5.0, 1e-12);
    for (int n = 1; n <= 960; ++n)
    {
        eq.advance();
        if (n == 480)
        {
            EXPECT_NEAR (eq.bandAmount (1), 0.5, 1e-9);
        }
    }
    EXPECT_EQ (eq.bandAmount (1), 1.0);

    s.blOn = false;
    eq.update (s, true);
    for (int n = 0; n < 960; ++n)
        eq.advance();
    // Must be exactly 0, since a remainder would keep the equaliser active.
    EXPECT_EQ (eq.bandAmount (1), 0.0);
    EXPECT_FALSE (eq.active());

    s.lpOn = true;
    eq.update (s, false);
    // With false the band is at its full amount at once. The indices run low shelf, bell, high
    // shelf, low-pass.
    EXPECT_EQ (eq.bandAmount (3), 1.0);
}

TEST (KeyPath, CopyCarriesTheWholeState)
{
    FetKeySettings s;
    s.scfHz = 300.0;
    s.hpSlope = 12;
    s.lsOn = s.lpOn = true;
    s.lsDb = 8.0;
    FetKeyPath a = preparedPath ({});
    a.setSettings (s, true);
    // 700 samples are fewer than the 2400 of the blend, so it is still rising when the settings
    // change again.
    for (int n = 0; n < 700; ++n)
    {
        step (a, std::sin (0.05 * n), 0);
        // The second channel gets a signal of its own, so a copy that lost or mixed up the
        // channels' states would show.
        a.process (std::cos (0.07 * n), 1);
    }
    s.hpSlope = 24;
    s.lpSlope = 6;
    s.lsDb = -10.0;
    a.setSettings (s, true); // crossfades and glides in flight

    FetKeyPath b;
    // b was never prepared, so the assignment has to bring the sample rate and coefficients along
    // with the filter states and running fades.
    b = a;
    for (int n = 0; n < 3000; ++n)
    {
        const double x = std::sin (0.02 * n + 1.0);
        ASSERT_EQ (step (a, x, 0), step (b, x, 0)) << n;
        ASSERT_EQ (a.process (-x, 1), b.process (-x, 1)) << n;
    }
}

TEST (KeyPath, ResetSnapsFadesAndClearsStates)
{
    FetKeySettings s;
    s.scfHz = 500.0;
    s.punch = true;
    s.hsOn = true;
    s.hsDb = 6.0;
    FetKeyPath a = preparedPath ({});
    a.setSettings (s, true);
    // 100 samples leave the blend near 0.04, so reset() meets it in mid-fade and has to take it to
    // its target of 1, not back to 0.
    for (int n = 0; n < 100; ++n)
        step (a, std::sin (0.1 * n));
    a.reset();
    EXPECT_EQ (a.blend(), 1.0);
    EXPECT_FALSE (a.sidechainFilter().crossfading());
    EXPECT_EQ (a.keyEq().bandAmount (2), 1.0);

    // Never had any input, so equal outputs show that reset() left nothing of the first 100
    // samples in the filters.
    FetKeyPath fresh = preparedPath (s);
    for (int n = 0; n < 300; ++n)
    {
        const double x = std::sin (0.013 * n);
        EXPECT_EQ (step (a, x), step (fresh, x)) << n;
    }
}

TEST (KeyPath, ProcessingAndSettingsChangesDoNotAllocate)
{
    FetKeySettings s;
    FetKeyPath kp = preparedPath (s);
    // Built before the scope opens, because the vector itself allocates.
    std::vector<FetKeySettings> changes (4, s);
    changes[0].scfHz = 80.0;
    changes[1] = changes[0];
    changes[1].hpSlope = 24;
    changes[1].punch = true;
    changes[1].blOn = changes[1].lpOn = true;
    changes[2] = changes[1];
    changes[2].lpSlope = 24;
    changes[2].blDb = 12.0;
    // Ends with everything off, so that the fade-out is covered too.
    changes[3] = {};

    test::AllocationScope allocations;
    double sum = 0.0;
    for (const auto& c : changes)
    {
        kp.setSettings (c, true);
        // 4000 samples outlast the longest fade of 2400, so each change starts from a settled
        // path.
        for (int n = 0; n < 4000; ++n)
        {
            sum += step (kp, std::sin (0.01 * n), 0);
            sum += kp.process (0.5, 1);
        }
    }
    EXPECT_EQ (allocations.finish(), 0);
    // The sum uses each output, and a single value that is not finite would show in it.
    EXPECT_TRUE (std::isfinite (sum));
}
