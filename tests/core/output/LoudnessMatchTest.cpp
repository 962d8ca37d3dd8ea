/*
 * Checks the K-weighting filter against reference coefficients and its analogue prototype, then
 * drives a gain engine with a sine to see what its loudness match learns. The filter tests
 * evaluate transfer functions directly and process no audio. The engine tests feed one sine
 * through successive calls that share a running phase, because learning depends on how much signal
 * has passed.
 */
#include "core/engine/output/LoudnessMatch.h"
#include "TestStages.h"
#include "core/engine/output/KWeighting.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

using namespace korvel;
using namespace korvel::test;

namespace
{
// Evaluates the transfer function on the unit circle, where z1 is one sample of delay. The
// denominator starts at 1, so the coefficients must already be normalised.
std::complex<double> response (const Biquad& q, double f, double fs)
{
    const auto z1 = std::polar (1.0, -2.0 * pi * f / fs);
    return (q.b0 + q.b1 * z1 + q.b2 * z1 * z1) / (1.0 + q.a1 * z1 + q.a2 * z1 * z1);
}

// The weighting's analogue prototype: a second-order high shelf and a second-order high-pass.
double analogueDb (double f)
{
    // vh is the shelf's gain at high frequencies: 10^0.2 is about 1.585, or +4 dB. At low
    // frequencies the s1 terms vanish and the gain is 1.
    const double vh = std::pow (10.0, 0.19999219269866736), vb = std::pow (vh, 0.4996667741545416);
    const std::complex<double> s1 (0.0, f / 1681.974450955533), s2 (0.0, f / 38.13547087602444);
    const double q1 = 0.7071752369554196, q2 = 0.5003270373238773;
    const auto shelf = (vh * s1 * s1 + vb * s1 / q1 + 1.0) / (s1 * s1 + s1 / q1 + 1.0);
    const auto hp = (s2 * s2) / (s2 * s2 + s2 / q2 + 1.0);
    return 20.0 * std::log10 (std::abs (shelf * hp));
}

// The phase moves on by reference, so a later call continues the sine without a jump.
void runSine (GainEngine& e, int samples, float amplitude, int& phase)
{
    std::vector<float> l ((size_t) samples), r ((size_t) samples);
    for (int i = 0; i < samples; ++i, ++phase)
        l[(size_t) i] = r[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * 997.0 * phase / 48000.0);
    float* ch[2] { l.data(), r.data() };
    e.process (ch, 2, samples);
}
} // namespace

TEST (KWeighting, CoefficientsAt48kHzAreTheReferenceValues)
{
    const auto k = KWeighting::design (48000.0);
    EXPECT_NEAR (k.shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR (k.shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR (k.shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR (k.shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR (k.shelf.a2, 0.73248077421585, 1e-9);
    EXPECT_EQ (k.highPass.b0, 1.0);
    EXPECT_EQ (k.highPass.b1, -2.0);
    EXPECT_EQ (k.highPass.b2, 1.0);
    EXPECT_NEAR (k.highPass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR (k.highPass.a2, 0.99007225036621, 1e-9);
}

TEST (KWeighting, FollowsItsAnaloguePrototypeAtEveryRate)
{
    for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        const auto k = KWeighting::design (fs);
        for (double f : { 10.0, 20.0, 38.0, 100.0, 500.0, 1000.0, 1682.0, 3000.0, 5000.0 })
        {
            const double digital = 20.0 * std::log10 (std::abs (response (k.shelf, f, fs) * response (k.highPass, f, fs)));
            // The tolerance is in dB, so it is as strict at 10 Hz, where the high-pass takes off
            // about 24 dB, as in the passband.
            EXPECT_NEAR (digital, analogueDb (f), 0.12) << fs << " Hz rate, " << f << " Hz";
        }
    }
}

TEST (LoudnessMatch, SilenceNeverValidates)
{
    GainEngine e;
    e.settings.match = true;
    e.prepare (48000.0, 2);
    int phase = 0;
    runSine (e, 48000 * 3, 0.0f, phase);
    runSine (e, 48000, 1e-4f, phase); // below the gate
    EXPECT_FALSE (e.getLoudnessMatch().hasLearnedValue());
}

TEST (LoudnessMatch, LearnsTheLevelDifferenceAndBypassPlaysIt)
{
    GainEngine e; // the filter slot doubles the signal: +6.02 dB
    for (auto& c : e.settings.channels)
        c.shelvesOn = false;
    e.settings.match = true;
    e.prepare (48000.0, 2);
    int phase = 0;
    runSine (e, 4800 * 9, 0.25f, phase);
    EXPECT_FALSE (e.getLoudnessMatch().hasLearnedValue()); // 5 held-off blocks, 4 learned
    // Eleven blocks of 4800 samples have then passed, six of them learned, so the value must
    // become valid at the fifth or sixth learned block.
    runSine (e, 4800 * 2, 0.25f, phase);
    ASSERT_TRUE (e.getLoudnessMatch().hasLearnedValue());
    EXPECT_NEAR (e.getLoudnessMatch().matchDb(), 20.0 * std::log10 (2.0), 0.05);

    e.settings.bypass = true;
    runSine (e, 48000, 0.25f, phase);
    std::vector<float> l (1000), r (1000);
    const int start = phase;
    for (int i = 0; i < 1000; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.25f * (float) std::sin (2.0 * pi * 997.0 * (start + i) / 48000.0);
    const auto in = l;
    float* ch[2] { l.data(), r.data() };
    e.process (ch, 2, 1000);
    const double gain = std::pow (10.0, e.getLoudnessMatch().matchDb() / 20.0);
    // Under bypass the output is the input of seven samples earlier times the learned gain, about
    // 2. Starting at 100 keeps i - 7 inside the buffer.
    for (int i = 100; i < 1000; i += 53)
        EXPECT_NEAR (l[(size_t) i], in[(size_t) i - 7] * gain, 1e-4);

    // Learning restarts after a knob move, but the learned gain stays in use meanwhile.
    e.getLoudnessMatch().restartLearning();
    EXPECT_TRUE (e.getLoudnessMatch().hasLearnedValue());
    EXPECT_NEAR (e.getLoudnessMatch().matchDb(), 20.0 * std::log10 (2.0), 0.05);
}
