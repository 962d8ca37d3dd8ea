/*
 * Drives ShelfSection the way the engine does, with the settings pushed before each block of at
 * most 512 samples and the audio processed in place. Gains are measured by fitting a sine to the
 * settled output, while the glide tests look at sample-to-sample jumps or at the network values
 * themselves. The order of calls matters: settings pushed before prepare, or between reset and the
 * first block, apply at once, and settings pushed to a stage that is already processing glide.
 */
#include "AllocationCounter.h"
#include "TestSignals.h"

#include "core/engine/StageSettings.h"
#include "core/parameters/ChannelParams.h"
#include "dsp/SteppedTables.h"
#include "eq/shelf/ShelfSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace korvel
{
namespace
{
constexpr int subBlock = 512;

// The engine's settings push, before every sub-block.
void push (ShelfSection& s, const ChannelParams& p) { applyStageSettings (s, p); }

void run (ShelfSection& s, const ChannelParams& p, std::vector<float>& audio)
{
    for (std::size_t start = 0; start < audio.size(); start += subBlock)
    {
        push (s, p);
        // The last block may be shorter than subBlock, so the length is cut to what is left of the
        // buffer.
        s.process (audio.data() + start, static_cast<int> (std::min<std::size_t> (subBlock, audio.size() - start)));
    }
}

std::vector<float> sine (double fs, double hz, double amplitude, double seconds)
{
    return test::sine (static_cast<int> (fs * seconds), amplitude, hz, fs);
}

// Amplitude of the hz component over the second half of the signal (least squares on sin, cos, offset).
double amplitudeAt (const std::vector<float>& y, double fs, double hz)
{
    double m[3][3] = {}, r[3] = {};
    // Skipping the first half keeps the start-up transient out of the fit.
    for (std::size_t i = y.size() / 2; i < y.size(); ++i)
    {
        const double n = static_cast<double> (i);
        // Sine and cosine together catch any phase, so the stage's phase shift does not matter,
        // and the constant keeps a DC offset from leaking into the amplitude.
        const double b[3] = { std::sin (twoPi * hz * n / fs), std::cos (twoPi * hz * n / fs), 1.0 };
        for (int a = 0; a < 3; ++a)
        {
            r[a] += b[a] * y[i];
            for (int c = 0; c < 3; ++c)
                m[a][c] += b[a] * b[c];
        }
    }
    // Gaussian elimination on the 3x3 normal equations.
    for (int k = 0; k < 3; ++k)
        for (int i = k + 1; i < 3; ++i)
        {
            // There is no pivoting, so hz has to lie strictly between 0 and fs / 2. At 0 Hz the
            // sine terms are all zero and the first pivot would divide by zero.
            const double f = m[i][k] / m[k][k];
            for (int c = k; c < 3; ++c)
                m[i][c] -= f * m[k][c];
            r[i] -= f * r[k];
        }
    double x[3];
    for (int k = 2; k >= 0; --k)
    {
        double s = r[k];
        for (int c = k + 1; c < 3; ++c)
            s -= m[k][c] * x[c];
        x[k] = s / m[k][k];
    }
    // The offset x[2] is left out; only the tone's own two components count.
    return std::hypot (x[0], x[1]);
}

double stageGain (const ChannelParams& p, double fs, double hz, double amplitude = 0.01)
{
    ShelfSection s;
    // Pushed before prepare so that the stage starts on these settings and no glide falls into the
    // measurement.
    push (s, p);
    s.prepare (fs);
    // Low tones run longer so that the fitted half still spans many periods: at 20 Hz, 0.75 s
    // holds 15 of them.
    auto y = sine (fs, hz, amplitude, hz < 100.0 ? 1.5 : 0.4);
    run (s, p, y);
    return amplitudeAt (y, fs, hz) / amplitude;
}

double db (double ratio) { return 20.0 * std::log10 (ratio); }

TEST (ShelfSection, DefaultStageGainIsTheMakeUpGain)
{
    const ChannelParams defaults;
    for (double hz : { 100.0, 1000.0, 5000.0 })
        EXPECT_NEAR (stageGain (defaults, 48000.0, hz), 1.1409, 0.003) << hz;
}

TEST (ShelfSection, EqOutIgnoresTheKnobsAndTilts)
{
    ChannelParams out;
    out.shelf.eqIn = false;
    ChannelParams outTurned = out;
    outTurned.shelf.lfFreqIndex = 0;
    outTurned.shelf.hfFreqIndex = 6;
    outTurned.shelf.hfAttenFreqIndex = 2;
    outTurned.shelf.lfBoost = outTurned.shelf.lfAtten = outTurned.shelf.hfBoost = outTurned.shelf.hfAtten = 1.0;
    outTurned.shelf.hfBandwidth = 1.0;
    const ChannelParams in;

    EXPECT_NEAR (stageGain (out, 48000.0, 200.0), 1.14661, 0.003);
    // The ratio to the unturned EQ-out stage cancels the common gain and tilt, leaving just what
    // the knobs might add.
    for (double hz : { 30.0, 1000.0, 8000.0, 16000.0 })
        EXPECT_NEAR (db (stageGain (outTurned, 48000.0, hz) / stageGain (out, 48000.0, hz)), 0.0, 0.02) << hz;

    // About 0.044 dB, the level difference between EQ out and EQ in at mid frequencies.
    // Subtracting it at 20 kHz leaves the tilt alone, 0.83 dB.
    const double gainStep = db (1.14661 / 1.14086);
    EXPECT_NEAR (db (stageGain (out, 96000.0, 200.0) / stageGain (in, 96000.0, 200.0)), gainStep, 0.01);
    EXPECT_NEAR (db (stageGain (out, 96000.0, 20000.0) / stageGain (in, 96000.0, 20000.0)) - gainStep, 0.83, 0.05);
}

TEST (ShelfSection, BoostsReachTheOutput)
{
    const ChannelParams flat;
    ChannelParams low;
    low.shelf.lfFreqIndex = 2;
    low.shelf.lfBoost = 1.0;
    // Dividing by the flat stage removes the make-up gain. The 16 dB here and the 13.6 dB below
    // are the figures the ShelfNetwork tests expect for the same settings, now read through the
    // whole stage.
    EXPECT_NEAR (db (stageGain (low, 48000.0, 20.0) / stageGain (flat, 48000.0, 20.0)), 16.0, 1.0);

    ChannelParams high;
    high.shelf.hfFreqIndex = 3;
    high.shelf.hfBoost = 1.0;
    high.shelf.hfBandwidth = 0.5;
    EXPECT_NEAR (db (stageGain (high, 44100.0, 7874.0) / stageGain (flat, 44100.0, 7874.0)), 13.6, 0.4);
}

TEST (ShelfSection, Level)
{
    EXPECT_DOUBLE_EQ (ShelfAmp::levelGain (shelf::levelPosition), 1.0);
    EXPECT_NEAR (db (ShelfAmp::levelGain (1.0)), 12.0, 1e-6);
    // At 0.025 the gain is half of the -12 dB gain, about -18 dB. The law has to leave the dB
    // scale near the bottom, since the zero position must give exactly 0.
    EXPECT_NEAR (db (ShelfAmp::levelGain (0.025)), -12.0 + db (0.5), 1e-6);
    EXPECT_EQ (ShelfAmp::levelGain (0.0), 0.0);
}

TEST (ShelfSection, KnobGlidesDoNotClick)
{
    struct Change
    {
        const char* name;
        ChannelParams from, to;
    };
    ChannelParams start;
    start.shelf.lfFreqIndex = 0;
    ChannelParams turned;
    turned.shelf.lfFreqIndex = 3;
    turned.shelf.hfFreqIndex = 0;
    turned.shelf.hfAttenFreqIndex = 2;
    turned.shelf.lfBoost = turned.shelf.hfBoost = turned.shelf.hfAtten = 1.0;
    turned.shelf.lfAtten = 0.6;
    ChannelParams turnedOut = turned;
    turnedOut.shelf.eqIn = false;
    const Change changes[] = { { "knobs", start, turned }, { "eq out", turned, turnedOut } };

    for (const auto& c : changes)
    {
        const double fs = 48000.0;
        ShelfSection s;
        push (s, c.from);
        s.prepare (fs);
        auto y = sine (fs, 50.0, 0.5, 0.6);
        // A whole number of blocks, so the new settings arrive exactly at this sample.
        const std::size_t change = 24 * subBlock; // about 0.26 s
        for (std::size_t at = 0; at < y.size(); at += subBlock)
        {
            push (s, at < change ? c.from : c.to);
            s.process (y.data() + at, static_cast<int> (std::min<std::size_t> (subBlock, y.size() - at)));
        }
        auto largestJump = [&] (std::size_t from, std::size_t to) {
            double j = 0.0;
            for (std::size_t i = from + 1; i < to; ++i)
                j = std::max (j, static_cast<double> (std::abs (y[i] - y[i - 1])));
            return j;
        };
        // Each window is 4800 samples, five periods of the 50 Hz tone, so it contains the tone's
        // steepest slope. The window after the change also covers the whole glide of about 50 ms.
        const double before = largestJump (change - 4800, change);
        const double during = largestJump (change, change + 4800);
        const double after = largestJump (y.size() - 4800, y.size());
        std::printf ("[ jumps ] %s: before %.5f during %.5f after %.5f\n", c.name, before, during, after);
        // The level may rise or fall with the change, so the larger of the two steady slopes is
        // the reference.
        EXPECT_LT (during, 1.25 * std::max (before, after)) << c.name;
        EXPECT_GT (before, 0.0);
    }
}

TEST (ShelfSection, FrequencySwitchesGlideInTheirDomains)
{
    // The low corner moves evenly in period, the high boost frequency evenly in Hz.

    ChannelParams p;
    p.shelf.lfFreqIndex = 0;
    p.shelf.hfFreqIndex = 0;
    ShelfSection s;
    push (s, p);
    s.prepare (48000.0);
    // One control block per process call, so each call advances the glide by exactly one tick and
    // the values can be read after every step.
    std::vector<float> block (static_cast<std::size_t> (s.controlBlockSize()), 0.0f);
    // The stage must have processed once, otherwise the new indices would apply at once and there
    // would be no glide to watch.
    s.process (block.data(), static_cast<int> (block.size()));

    p.shelf.lfFreqIndex = 3;
    p.shelf.hfFreqIndex = 6;
    std::vector<double> period, hz;
    for (int tick = 0; tick < 80; ++tick)
    {
        push (s, p);
        s.process (block.data(), static_cast<int> (block.size()));
        period.push_back (1.0 / valueAtStep (shelf::lowFreqHz, s.networkValues().lowIndex));
        hz.push_back (valueAtStep (shelf::highFreqHz, s.networkValues().highIndex));
    }
    const int glideTicks = static_cast<int> (std::lround (shelf::glideSeconds * 48000.0 / s.controlBlockSize()));
    ASSERT_EQ (glideTicks, 75);
    for (int t = 0; t < glideTicks; ++t)
    {
        const auto tick = static_cast<std::size_t> (t);
        // The first tick already moves one step, hence t + 1. The period goes from 0.05 s to 0.01
        // s, so the first step ends at 0.05 - 0.04 / 75 = 0.04947 s, about 20.2 Hz, while the high
        // frequency moves 173.3 Hz per tick.
        EXPECT_NEAR (period[tick], 1.0 / 20.0 + (t + 1) * (1.0 / 100.0 - 1.0 / 20.0) / glideTicks, 1e-12) << t;
        EXPECT_NEAR (hz[tick], 3000.0 + (t + 1) * 13000.0 / glideTicks, 1e-7) << t;
    }
    // Five ticks past the end the indices must equal their targets exactly, with no rounding left
    // over from the glide.
    EXPECT_EQ (s.networkValues().lowIndex, 3.0);
    EXPECT_EQ (s.networkValues().highIndex, 6.0);
}

TEST (ShelfSection, SettingsMadeDuringResetApplyWithoutGlide)
{
    ChannelParams boosted;
    boosted.shelf.lfBoost = 1.0;
    boosted.shelf.hfAtten = 0.5;
    const ChannelParams defaults;

    ShelfSection prepared; // prepared with the setting already in place
    push (prepared, boosted);
    prepared.prepare (48000.0);

    ShelfSection afterReset;
    push (afterReset, defaults);
    afterReset.prepare (48000.0);
    afterReset.reset();

    auto a = sine (48000.0, 80.0, 0.5, 0.1);
    auto b = a;
    auto c = a;
    run (prepared, boosted, a);
    // run pushes boosted before the first block after reset, so the stage takes it over directly
    // and the outputs match bit for bit.
    run (afterReset, boosted, b);
    EXPECT_EQ (a, b);

    // Only a stage that is already processing glides to a new setting.
    ShelfSection gliding;
    gliding.prepare (48000.0);
    auto pre = sine (48000.0, 80.0, 0.5, 0.01);
    run (gliding, defaults, pre);
    gliding.reset();
    // Processing after the reset is what makes the next change glide; without this call boosted
    // would apply at once, as for afterReset.
    run (gliding, defaults, pre);
    run (gliding, boosted, c);
    double difference = 0.0;
    // 1024 samples are about 21 ms, well inside the glide, where c is still on its way to the
    // settings a has had from the start.
    for (std::size_t i = 0; i < 1024; ++i)
        difference = std::max (difference, static_cast<double> (std::abs (a[i] - c[i])));
    EXPECT_GT (difference, 0.05);
}

TEST (ShelfSection, ControlBlockAndGridFollowTheRate)
{
    struct Case
    {
        double fs;
        int block;
    };
    // The block doubles with the rate, which keeps a control tick near 0.7 ms: 32 / 48000 and 128
    // / 192000 are both 0.667 ms.
    for (const Case c : { Case { 44100.0, 32 }, Case { 48000.0, 32 }, Case { 96000.0, 64 }, Case { 192000.0, 128 } })
    {
        ShelfSection s;
        s.prepare (c.fs);
        EXPECT_EQ (s.controlBlockSize(), c.block);
        EXPECT_EQ (s.designer().baseGridSize(), 30);
        // Even at 44.1 kHz, 0.49 * fs is 21609 Hz, so the 21500 Hz cap decides in all four cases.
        EXPECT_DOUBLE_EQ (s.designer().topFrequency(), std::min (0.49 * c.fs, 21500.0));
        EXPECT_EQ (s.latency(), 0);
    }
}

} // namespace
} // namespace korvel
