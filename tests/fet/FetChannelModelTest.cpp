/*
 * Tests the FET compressor model from outside: settings go in, audio is processed in place on one
 * or two channels, and the results are read from the output, the optional per-sample gain array or
 * the control voltage (CV). A model made by makeModel has its settings before prepare, so it
 * starts at rest for them; tests that change settings later do so on a running model on purpose.
 * The cases run from latency and the static gain law through compression depth and timing to
 * switching, recovery from non-finite values and copying of state. All models share one scratch
 * workspace, which works because they are processed one after another.
 */
#include "fet/FetChannelModel.h"
#include "TestSignals.h"
#include "dsp/MathConstants.h"
#include "fet/model/FetTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace korvel
{
namespace
{
// The models' chunk workspace, as a unit shares it among its cores.
FetChunkScratch scratch;

using test::sine;

// Peak over the half-open range from..to, which lets callers leave out the settling part of a
// signal.
double peakOf (const std::vector<float>& x, int from, int to)
{
    double p = 0.0;
    for (int i = from; i < to; ++i)
        p = std::max (p, (double) std::abs (x[(size_t) i]));
    return p;
}

FetChannelModel makeModel (FetCoreSettings s, double fs = 48000.0)
{
    FetChannelModel m;
    m.setSettings (s);
    m.prepare (fs);
    return m;
}

// ratio is an index: 0 to 3 stand for nominal 4, 8, 12 and 20, and 4 for ALL. The default input
// leaves quiet tones uncompressed; tests that need gain reduction raise it.
FetCoreSettings ratioSettings (int ratio, double input = 0.199982)
{
    FetCoreSettings s;
    s.ratio = ratio;
    s.input = input;
    return s;
}

// Sample index where the gain first drops below the given level (dB), or -1.
int firstBelow (const std::vector<double>& gain, double gIdle, double db)
{
    for (size_t i = 0; i < gain.size(); ++i)
        if (20.0 * std::log10 (gain[i] / gIdle) < db)
            return (int) i;
    return -1;
}

// ---------------------------------------------------------------- rates

struct RateCase
{
    double fs;
    int os;
    int taps;
    // In base-rate samples. In every case below it equals (taps - 1) / os, the delay of two passes
    // through a symmetric filter: 344 / 4 = 86, 172 / 2 = 86 and 120 / 1 = 120.
    int latency;
};

class FetRateTest : public ::testing::TestWithParam<RateCase>
{};

TEST_P (FetRateTest, OversamplingFilterAndLatency)
{
    const RateCase rc = GetParam();
    FetChannelModel m;
    m.prepare (rc.fs);
    EXPECT_EQ (m.oversampling(), rc.os);
    EXPECT_EQ (m.firLength(), rc.taps);
    EXPECT_EQ (m.latency(), rc.latency);
    EXPECT_EQ (m.ringLength(), rc.latency + 2);

    const auto& h = m.oversampler().taps();
    // Taps that sum to 1 give unity gain at DC.
    EXPECT_NEAR (std::accumulate (h.begin(), h.end(), 0.0), 1.0, 1e-12);
    // Symmetric taps make the phase linear, so all frequencies are delayed alike and a single
    // latency figure holds for the whole signal. The odd middle tap is its own mirror and needs no
    // check.
    for (size_t i = 0; i < h.size() / 2; ++i)
        ASSERT_DOUBLE_EQ (h[i], h[h.size() - 1 - i]);
}

// 59999 and 60000 Hz straddle the switch from 4x to 2x; at 120 kHz the model already runs without
// oversampling.
INSTANTIATE_TEST_SUITE_P (Rates, FetRateTest,
                          ::testing::Values (RateCase { 44100.0, 4, 345, 86 }, RateCase { 48000.0, 4, 345, 86 },
                                             RateCase { 59999.0, 4, 345, 86 }, RateCase { 60000.0, 2, 173, 86 },
                                             RateCase { 88200.0, 2, 173, 86 }, RateCase { 96000.0, 2, 173, 86 },
                                             RateCase { 120000.0, 1, 121, 120 }, RateCase { 192000.0, 1, 121, 120 }));

// A quiet tone passes with the knob gains only, delayed by exactly the latency.
TEST (FetChannelModel, QuietToneIsDelayedByLatencyAtKnobGain)
{
    for (double fs : { 48000.0, 96000.0, 192000.0 })
    {
        FetChannelModel m = makeModel ({}, fs);
        const int n = (int) fs / 2;
        const std::vector<float> in = sine (n, 0.01, 2997.0, fs);
        std::vector<float> out = in;
        m.process (out.data(), nullptr, n, scratch);

        // The two numbers have to match the default input and output knobs, since the model is
        // made with default settings. The tapers are in dB, so they add before the conversion to a
        // factor.
        const double gain = std::pow (10.0, (fetInputTaperDb (0.199982) + fetOutputTaperDb (0.625916)) / 20.0);
        const int lat = m.latency();
        double err = 0.0;
        // Only the second half is compared, after the start of the tone has passed; it also keeps
        // i - lat from going below zero.
        for (int i = n / 2; i < n; ++i)
            err = std::max (err, std::abs (out[(size_t) i] - gain * in[(size_t) (i - lat)]));
        // The limit is 1 % of the expected output amplitude, 0.01 * gain.
        EXPECT_LT (err, 0.01 * 0.01 * gain) << "fs " << fs;
        EXPECT_NEAR (m.gainReductionDb(), 0.0, 1e-3);
    }
}

// ---------------------------------------------------------------- gain law

TEST (FetGainLaw, UnityAtTheReferenceAndFallingWithTheCv)
{
    const FetModelParams p;
    FetChannelModel m;
    const FetGainLaw& normal = m.gainLaw (false);
    const FetGainLaw& all = m.gainLaw (true);
    EXPECT_NEAR (normal.gain (p.idle), 1.0, 1e-5);
    // ALL has its reference at its knee and not at idle, so its gain at rest lies above 1. Gain
    // reduction is therefore measured against the idle gain and not against 1.
    EXPECT_NEAR (all.gain (p.kneeAll), 1.0, 1e-5);
    EXPECT_GT (all.gain (p.idleAll), 1.0);
    for (const FetGainLaw* law : { &normal, &all })
        for (double v = -0.1; v < 0.34; v += 0.01)
            ASSERT_LE (law->gain (v + 0.01), law->gain (v)) << v;

    // Each rail sits where the gain has fallen by that ratio's rail depth.
    for (int r = 0; r < 5; ++r)
    {
        const FetGainLaw& law = r == 4 ? all : normal;
        const double idle = r == 4 ? p.idleAll : p.idle;
        // railDb holds the depths as positive numbers, while the gain ratio to idle comes out
        // negative in dB, hence the minus sign in the check.
        const double depth = 20.0 * std::log10 (law.gain (m.railCv (r)) / law.gain (idle));
        EXPECT_NEAR (depth, -p.railDb[(size_t) r], 1e-3) << "ratio " << r;
    }
}

// ---------------------------------------------------------------- rest and compression

TEST (FetChannelModel, SilenceRestsAtIdleInEveryRatio)
{
    for (int r = 0; r < 5; ++r)
    {
        FetChannelModel m = makeModel (ratioSettings (r));
        std::vector<float> a (4096, 0.0f), b (4096, 0.0f);
        m.process (a.data(), b.data(), 4096, scratch);
        // Exact zero, not merely close: silence must not move the detector at all, whichever ratio
        // is set.
        EXPECT_EQ (m.gainReductionDb(), 0.0) << "ratio " << r;
        EXPECT_DOUBLE_EQ (m.controlVoltage(), m.coefficients().vi);
        EXPECT_EQ (peakOf (a, 0, 4096), 0.0);
        EXPECT_EQ (peakOf (b, 0, 4096), 0.0);
    }
}

// Output rise for a 20 dB input rise, in dB, in the steady state.
double outputRiseDb (int ratio)
{
    double level[2];
    // A factor of ten in amplitude, which is the 20 dB input step.
    const double amps[2] = { 0.03, 0.3 };
    for (int k = 0; k < 2; ++k)
    {
        FetChannelModel m = makeModel (ratioSettings (ratio, 0.8));
        std::vector<float> x = sine (36000, amps[k], 1000.0, 48000.0);
        m.process (x.data(), nullptr, (int) x.size(), scratch);
        // The first 30000 samples, 0.625 s, give the gain time to settle before the peak is read.
        level[k] = 20.0 * std::log10 (peakOf (x, 30000, 36000));
    }
    return level[1] - level[0];
}

TEST (FetChannelModel, HigherRatiosCompressHarder)
{
    const double nominal[4] = { 4.0, 8.0, 12.0, 20.0 };
    // 20 dB is the rise without compression, so even the lowest ratio has to compress to pass the
    // first comparison.
    double previous = 20.0;
    for (int r = 0; r < 4; ++r)
    {
        const double rise = outputRiseDb (r);
        EXPECT_LT (rise, previous) << "ratio " << r;
        // The effective ratio is input rise over output rise: a 5 dB rise means 4:1. For nominal 4
        // the window of 2.4 to 6.4 accepts rises between about 3.1 and 8.3 dB.
        const double effective = 20.0 / rise;
        EXPECT_GT (effective, 0.6 * nominal[r]) << "ratio " << r;
        EXPECT_LT (effective, 1.6 * nominal[r]) << "ratio " << r;
        previous = rise;
    }
}

TEST (FetChannelModel, GainReductionNeverPassesTheRail)
{
    const FetModelParams p;
    for (int r = 0; r < 5; ++r)
    {
        FetCoreSettings s = ratioSettings (r, 1.0);
        // Full input and the fastest attack push the CV as hard as the knobs allow, so the limit
        // and not the signal decides the depth.
        s.attack = 1.0;
        FetChannelModel m = makeModel (s);
        std::vector<float> x = sine (24000, 1.0, 1000.0, 48000.0);
        // A different frequency and the opposite sign, so the two channels do not simply repeat
        // each other in the detector.
        std::vector<float> y = sine (24000, -0.7, 1300.0, 48000.0);
        std::vector<double> g (x.size());
        m.process (x.data(), y.data(), (int) x.size(), scratch, g.data());
        const double gMin = *std::min_element (g.begin(), g.end());
        const double deepestDb = 20.0 * std::log10 (gMin / m.coefficients().gIdle);
        EXPECT_GE (deepestDb, -p.railDb[(size_t) r] - 0.01) << "ratio " << r;
        // The lower bound alone would also pass with no compression at all; this one requires the
        // gain to come within 4 dB of the rail.
        EXPECT_LT (deepestDb, -p.railDb[(size_t) r] + 4.0) << "ratio " << r;
        EXPECT_LE (m.controlVoltage(), m.railCv (r) + 1e-12);
    }
}

// ---------------------------------------------------------------- timing knobs

// Samples from tone onset to 6 dB of gain reduction.
int attackSamples (double attack)
{
    FetCoreSettings s = ratioSettings (0, 0.8);
    s.attack = attack;
    FetChannelModel m = makeModel (s);
    std::vector<float> x = sine (9600, 0.3, 1000.0, 48000.0);
    std::vector<double> g (x.size());
    m.process (x.data(), nullptr, (int) x.size(), scratch, g.data());
    return firstBelow (g, m.coefficients().gIdle, -6.0);
}

// Samples from tone stop until half the gain reduction has gone.
int releaseSamples (double release)
{
    FetCoreSettings s = ratioSettings (0, 0.8);
    s.release = release;
    FetChannelModel m = makeModel (s);
    std::vector<float> x = sine (24000, 0.3, 1000.0, 48000.0);
    m.process (x.data(), nullptr, (int) x.size(), scratch);
    std::vector<float> silence (96000, 0.0f);
    std::vector<double> g (silence.size());
    // Read before the silence goes in, as the point from which the release is measured.
    const double startDb = m.gainReductionDb();
    m.process (silence.data(), nullptr, (int) silence.size(), scratch, g.data());
    // Both sides are negative: starting from -12 dB, the release counts as half done once the gain
    // is above -6 dB.
    for (size_t i = 0; i < g.size(); ++i)
        if (20.0 * std::log10 (g[i] / m.coefficients().gIdle) > 0.5 * startDb)
            return (int) i;
    // If the half-way point is not reached, the full 96000 samples are returned, which the limit
    // on the slow case in the release test turns into a failure.
    return (int) g.size();
}

TEST (FetChannelModel, AttackKnobSpeedsUpTheAttack)
{
    const int slow = attackSamples (0.0), mid = attackSamples (0.5), fast = attackSamples (1.0);
    // attackSamples returns -1 if 6 dB is never reached, which would otherwise pass as the fastest
    // attack. With fast above 0, the two comparisons rule out -1 for the other knob positions too.
    ASSERT_GT (fast, 0);
    EXPECT_LT (fast, mid);
    EXPECT_LT (mid, slow);
}

TEST (FetChannelModel, ReleaseKnobSpeedsUpTheRelease)
{
    const int slow = releaseSamples (0.05), mid = releaseSamples (0.5), fast = releaseSamples (0.95);
    EXPECT_LT (fast, mid);
    EXPECT_LT (mid, slow);
    EXPECT_LT (slow, 96000);
}

TEST (FetChannelModel, ReleaseTimeIsFlatBeyondItsEnds)
{
    const auto tauR = [] (double release) {
        FetCoreSettings s;
        s.release = release;
        return makeModel (s).coefficients().tauR;
    };
    // Exact equality, since the time constant is held and not just nearly flat: from 0.85 up and
    // from 0.1 down it no longer changes. The checks at 0.8 and 0.15 show that the knob still acts
    // just inside those ends.
    EXPECT_EQ (tauR (0.85), tauR (1.0));
    EXPECT_EQ (tauR (0.9), tauR (1.0));
    EXPECT_LT (tauR (0.85), tauR (0.8));
    EXPECT_EQ (tauR (0.1), tauR (0.0));
    EXPECT_GT (tauR (0.1), tauR (0.15));
}

// ---------------------------------------------------------------- ratio switch into and out of ALL

TEST (FetChannelModel, SwitchingBetweenAllAndTwentyKeepsTheTotalCv)
{
    FetChannelModel m = makeModel (ratioSettings (3, 0.8));
    std::vector<float> x = sine (24000, 0.3, 1000.0, 48000.0);
    m.process (x.data(), nullptr, 12000, scratch);
    // The switch needs real gain reduction and a charged z to carry over; from rest the checks
    // below would prove little.
    ASSERT_LT (m.gainReductionDb(), -10.0);
    ASSERT_GT (m.cvState().z, 0.0);

    const double before = m.controlVoltage();
    m.setSettings (ratioSettings (4, 0.8));
    EXPECT_NEAR (m.controlVoltage(), before, 1e-12);
    // In ALL these four states must be zero although the total CV is unchanged, so the switch has
    // to move their share into the rest of the state. Clearing them alone would make the gain
    // jump.
    EXPECT_EQ (m.cvState().z, 0.0);
    EXPECT_EQ (m.cvState().zr, 0.0);
    EXPECT_EQ (m.cvState().zs, 0.0);
    EXPECT_EQ (m.cvState().hold, 0.0);

    // Each call continues the tone where the last one stopped, so the signal itself has no break
    // at either switch.
    m.process (x.data() + 12000, nullptr, 6000, scratch);
    const double inAll = m.controlVoltage();
    m.setSettings (ratioSettings (3, 0.8));
    EXPECT_NEAR (m.controlVoltage(), inAll, 1e-12);
    m.process (x.data() + 18000, nullptr, 6000, scratch);
    EXPECT_TRUE (std::isfinite (m.controlVoltage()));
    EXPECT_LT (m.gainReductionDb(), -10.0);
}

// ---------------------------------------------------------------- non-finite input and state

TEST (FetChannelModel, NonFiniteSamplesActAsZero)
{
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    std::vector<float> clean = sine (8000, 0.5, 440.0, 48000.0);
    std::vector<float> dirty = clean;
    for (int k = 0; k < 3; ++k)
    {
        // The reference holds zeros at the positions where dirty holds the bad values, samples
        // 1000, 1500 and 2000.
        clean[(size_t) (1000 + 500 * k)] = 0.0f;
        dirty[(size_t) (1000 + 500 * k)] = bad[k];
    }
    std::vector<float> cleanR = clean, dirtyR = dirty;
    // Reversing moves the right channel's bad samples to 6999, 6499 and 5999, so each channel
    // meets them while the other one is carrying normal signal.
    std::reverse (cleanR.begin(), cleanR.end());
    std::reverse (dirtyR.begin(), dirtyR.end());

    FetChannelModel a = makeModel (ratioSettings (2, 0.7));
    // Copied before any processing, so both models start from the same state and the outputs can
    // be compared bit for bit.
    FetChannelModel b = a;
    a.process (clean.data(), cleanR.data(), 8000, scratch);
    b.process (dirty.data(), dirtyR.data(), 8000, scratch);
    for (size_t i = 0; i < clean.size(); ++i)
    {
        ASSERT_EQ (clean[i], dirty[i]) << i;
        ASSERT_EQ (cleanR[i], dirtyR[i]) << i;
    }
}

TEST (FetChannelModel, NonFiniteStateResetsTheModel)
{
    FetChannelModel m = makeModel (ratioSettings (1, 0.8));
    std::vector<float> x = sine (4800, 0.3, 1000.0, 48000.0);
    m.process (x.data(), nullptr, 4800, scratch);
    ASSERT_TRUE (m.running());

    FetCvState broken = m.cvState();
    // A NaN in the recursive state would feed itself from sample to sample, so clean input alone
    // could not clear it.
    broken.z = std::numeric_limits<double>::quiet_NaN();
    m.setCvState (broken);
    x = sine (480, 0.3, 1000.0, 48000.0);
    m.process (x.data(), nullptr, 480, scratch);
    // The reset happens within this process call, and the model then waits at idle as it does
    // after prepare.
    EXPECT_FALSE (m.running());
    EXPECT_EQ (m.gainReductionDb(), 0.0);
    EXPECT_DOUBLE_EQ (m.controlVoltage(), m.coefficients().vi);

    // process works in place, so the input has to be generated again.
    x = sine (4800, 0.3, 1000.0, 48000.0);
    m.process (x.data(), nullptr, 4800, scratch);
    for (float v : x)
        ASSERT_TRUE (std::isfinite (v));
    // Finite output is not enough: the model must also compress again after the reset.
    EXPECT_LT (m.gainReductionDb(), -3.0);
}

// ---------------------------------------------------------------- state copies

TEST (FetChannelModel, CopiedStateContinuesIdentically)
{
    FetChannelModel a = makeModel (ratioSettings (2, 0.7));
    std::vector<float> x = sine (9600, 0.4, 300.0, 48000.0), y = sine (9600, 0.1, 700.0, 48000.0);
    a.process (x.data(), y.data(), 4800, scratch);

    // Made with another ratio and input on purpose: the outputs can only match if copyStateFrom
    // also takes over what those settings determine.
    FetChannelModel b = makeModel (ratioSettings (0));
    b.copyStateFrom (a);
    std::vector<float> xa (x.begin() + 4800, x.end()), ya (y.begin() + 4800, y.end());
    std::vector<float> xb = xa, yb = ya;
    a.process (xa.data(), ya.data(), 4800, scratch);
    b.process (xb.data(), yb.data(), 4800, scratch);
    EXPECT_EQ (xa, xb);
    EXPECT_EQ (ya, yb);
}

TEST (FetChannelModel, ChannelCopyMovesOneChannelsHistory)
{
    // Stereo source whose second channel is then run mono in another instance.
    FetChannelModel pair = makeModel (ratioSettings (0));
    std::vector<float> x (4800, 0.0f), y = sine (4800, 0.001, 500.0, 48000.0);
    pair.process (x.data(), y.data(), 4800, scratch);

    FetChannelModel single = makeModel (ratioSettings (0));
    single.copyStateFrom (pair);
    // copyStateFrom comes first as it brings over the whole state, channel 0 included. This call
    // then puts channel 1 of the pair into channel 0, the one a mono call uses; in the opposite
    // order the silent channel would overwrite it again.
    single.copyChannelFrom (pair, 1, 0);
    std::vector<float> next (200, 0.0f);
    single.process (next.data(), nullptr, 200, scratch);
    // The delayed tail of the second channel comes out of the mono instance.
    EXPECT_GT (peakOf (next, 0, 80), 0.0003);
}

// ---------------------------------------------------------------- HF make-up and key path

TEST (FetChannelModel, HfMakeUpLiftsTreblesUnderCompression)
{
    const auto level = [] (bool hf, double hz) {
        FetChannelModel m = makeModel (ratioSettings (0, 0.8));
        FetKeySettings k;
        k.hf = hf;
        m.setKeySettings (k);
        std::vector<float> x = sine (24000, 0.3, hz, 48000.0);
        m.process (x.data(), nullptr, (int) x.size(), scratch);
        return 20.0 * std::log10 (peakOf (x, 18000, 24000));
    };
    // Both runs differ in the hf switch alone, so the difference is its effect. At 60 Hz the same
    // difference has to stay below 0.3 dB.
    const double trebleLift = level (true, 6000.0) - level (false, 6000.0);
    EXPECT_GT (trebleLift, 1.0);
    EXPECT_LT (trebleLift, 4.4);
    EXPECT_LT (std::abs (level (true, 60.0) - level (false, 60.0)), 0.3);
}

TEST (FetChannelModel, SidechainHighPassIgnoresBass)
{
    const auto gr = [] (double scfHz, bool running) {
        FetChannelModel m = makeModel (ratioSettings (0, 0.8));
        FetKeySettings k;
        std::vector<float> x = sine (24000, 0.3, 60.0, 48000.0);
        // With running set, the filter is switched on after 0.1 s of signal, which takes the
        // blended path; otherwise it is in place before the first sample.
        if (running)
            m.process (x.data(), nullptr, 4800, scratch);
        k.scfHz = scfHz;
        m.setKeySettings (k);
        m.process (x.data(), nullptr, (int) x.size(), scratch);
        return m.gainReductionDb();
    };
    const double plain = gr (0.0, false);
    ASSERT_LT (plain, -6.0);
    // Gain reduction is negative, so a larger value means less of it: the 1 kHz filter must take
    // away more than 6 dB of the reduction the 60 Hz tone causes on its own.
    EXPECT_GT (gr (1000.0, false), plain + 6.0);
    // Switched on while running: blended in, same destination.
    EXPECT_NEAR (gr (1000.0, true), gr (1000.0, false), 1.0);
}

} // namespace
} // namespace korvel
