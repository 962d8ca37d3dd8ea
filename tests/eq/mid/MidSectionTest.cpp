/*
 * Runs the whole mid stage on tones, an impulse and silence, and checks latency, gain, glides, the
 * background design, reset, copying and coming to rest. Order matters throughout: settings pushed
 * before prepare, or before the first block after it, apply at once, while later ones glide over
 * glideTicks control blocks. Tests that watch a glide therefore call settle first, and
 * steady-state tests start a new stage with its settings already pushed. The helpers push the
 * settings before every block, so an unchanged setting must not restart a glide.
 */
#include "AllocationCounter.h"
#include "TestSignals.h"
#include "dsp/MathConstants.h"
#include "dsp/SteppedTables.h"

#include "eq/mid/MidSection.h"
#include "eq/mid/MidTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace korvel
{
namespace
{

void push (MidSection& s, const MidSettings& p) { s.setSettings (p); }

// Runs a sine through the stage as the engine would (settings pushed before every block) and
// returns the output.
std::vector<float> runSine (MidSection& s, const MidSettings& p, double hz, double level, int samples,
                            int blockSize = 64, double fs = 48000.0, int phaseOffset = 0)
{
    // The buffer holds the input and is overwritten in place, block by block; the last block may
    // be shorter, as in 700 samples giving ten blocks of 64 and one of 60. A caller that continues
    // a tone over several runs passes the samples already played as phaseOffset.
    std::vector<float> out = test::sine (samples, level, hz, fs, phaseOffset);
    for (int start = 0; start < samples; start += blockSize)
    {
        push (s, p);
        s.process (out.data() + start, std::min (blockSize, samples - start));
    }
    return out;
}

// A freshly prepared stage takes the settings of its first block at once (as after any reset);
// later changes glide.
void settle (MidSection& s, const MidSettings& p)
{
    // This block uses up the immediate take-over, so the next different setting glides. Its 64
    // samples are two whole control blocks of 32 at 48 kHz, which leaves the stage on a tick
    // boundary.
    std::vector<float> block (64, 0.0f);
    push (s, p);
    s.process (block.data(), 64);
}

// Small-signal gain in dB of the whole stage at one frequency, settled.
double stageGainDb (const MidSettings& p, double hz, double fs = 48000.0)
{
    MidSection s;
    push (s, p);
    s.prepare (fs);
    // A level this low keeps the nonlinear part close to linear, so the result is a gain and
    // hardly depends on the level.
    const double level = 0.01;
    const int settle = static_cast<int> (fs * 0.5);
    // The window covers whole periods, about 0.2 s of them and at least one: 30 Hz gives 6
    // periods, or 9600 samples at 48 kHz. A partial period would bias the measured amplitude.
    const int periods = std::max (1, static_cast<int> (hz * 0.2));
    const int measure = static_cast<int> (std::lround (periods * fs / hz));
    const std::vector<float> out = runSine (s, p, hz, level, settle + measure, 64, fs);
    return 20.0 * std::log10 (test::amplitudeAt (out, settle, measure, hz, fs) / level);
}

TEST (MidSection, LatencyDependsOnTheRateOnly)
{
    struct Case
    {
        double fs;
        int latency;
    };
    for (const Case& c : { Case { 48000.0, 35 }, Case { 44100.0, 62 }, Case { 96000.0, 10 } })
    {
        MidSection s;
        s.prepare (c.fs);
        EXPECT_EQ (s.latency(), c.latency) << c.fs;
        // The fields are the low, dip and high frequency steps, then the three amounts from 0 to 1
        // in the same order, then the EQ switch. This is every control at its upper end.
        MidSettings loud { 4, 10, 4, 1.0, 1.0, 1.0, true };
        runSine (s, loud, 1000.0, 0.5, 4096, 512, c.fs);
        EXPECT_EQ (s.latency(), c.latency) << c.fs;
        push (s, MidSettings { 0, 3, 0, 0.0, 0.0, 0.0, false });
        s.reset();
        EXPECT_EQ (s.latency(), c.latency) << c.fs;
    }
}

// An impulse through the flat network comes out where the latency says.
TEST (MidSection, ImpulseArrivesAfterTheLatency)
{
    MidSection s;
    s.prepare (48000.0);
    std::vector<float> x (256, 0.0f);
    x[10] = 0.05f;
    // The settings are pushed after prepare but before the first block, so they apply at once and
    // no glide disturbs the impulse.
    push (s, MidSettings {});
    s.process (x.data(), static_cast<int> (x.size()));
    std::size_t peak = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[peak]))
            peak = i;
    // At 48 kHz the latency is 35, so the impulse put in at sample 10 must peak at sample 45.
    EXPECT_EQ (peak, static_cast<std::size_t> (10 + s.latency()));
}

// Flat at rest: the network's -26.42 dB loss and the make-up gain (+26.38 dB) leave about -0.04 dB.
TEST (MidSection, SmallSignalResponseAtRestAndFullPositions)
{
    const double makeupDb = 20.0 * std::log10 (mid::makeupGain);
    for (double hz : { 30.0, 200.0, 700.0, 1500.0, 5000.0, 15000.0 })
        EXPECT_NEAR (stageGainDb (MidSettings {}, hz), -26.42 + makeupDb, 0.45) << hz;

    MidSettings low, dip, high;
    low.lmPeak = 1.0;
    dip.dipAmount = 1.0;
    high.hmPeak = 1.0;
    // The difference from the resting stage cancels the make-up gain and the network loss, leaving
    // the boost or cut alone. An amount of 1.0 is position 10 of the network, hence the same 11,
    // -10.8 and 8.65 dB as for the bare network.
    EXPECT_NEAR (stageGainDb (low, 200.0) - stageGainDb (MidSettings {}, 200.0), 11.0, 0.3);
    EXPECT_NEAR (stageGainDb (dip, 700.0) - stageGainDb (MidSettings {}, 700.0), -10.8, 0.3);
    EXPECT_NEAR (stageGainDb (high, 1500.0) - stageGainDb (MidSettings {}, 1500.0), 8.65, 0.3);
}

TEST (MidSection, EqOffGlidesThePositionsToZeroAndKeepsTheAmplifier)
{
    MidSection s;
    MidSettings on { 2, 5, 3, 1.0, 1.0, 1.0, true };
    push (s, on);
    s.prepare (48000.0);
    const int latency = s.latency();
    MidSettings off = on;
    off.eqIn = false;
    settle (s, on);

    const int K = s.controlBlockSize();
    const int G = s.glideTicks();
    // 75 ticks of 32 samples are 2400 samples, which is 0.05 s at 48 kHz. The loop below relies on
    // this, as each call of K samples advances the glide by exactly one tick.
    ASSERT_EQ (K, 32);
    ASSERT_EQ (G, 75); // 0.05 s
    std::vector<float> block (static_cast<std::size_t> (K), 0.0f);
    double previous = s.networkValues().lowPosition;
    EXPECT_DOUBLE_EQ (previous, 10.0);
    for (int tick = 1; tick <= G; ++tick)
    {
        push (s, off);
        s.process (block.data(), K);
        const MidNetworkValues v = s.networkValues();
        if (tick < G)
        {
            // Before the last tick the position must fall strictly and stay above zero, so a jump,
            // a stall or an early arrival all fail.
            EXPECT_LT (v.lowPosition, previous);
            EXPECT_GT (v.lowPosition, 0.0);
            EXPECT_GT (v.dipPosition, 0.0);
            EXPECT_GT (v.highPosition, 0.0);
        }
        else
        {
            // The end value is compared exactly: a position left at a rounding residue would not
            // count as zero.
            EXPECT_EQ (v.lowPosition, 0.0);
            EXPECT_EQ (v.dipPosition, 0.0);
            EXPECT_EQ (v.highPosition, 0.0);
        }
        previous = v.lowPosition;
    }
    EXPECT_EQ (s.latency(), latency);
    // The knobs no longer act, the make-up amplifier still does.
    const MidSettings flat { 2, 5, 3, 0.0, 0.0, 0.0, true };
    // stageGainDb builds its own stage, so this compares two steady states: switched off with the
    // knobs at full, and switched on with the knobs at zero.
    EXPECT_NEAR (stageGainDb (off, 200.0), stageGainDb (flat, 200.0), 0.01);
    EXPECT_NEAR (stageGainDb (off, 3000.0), -26.42 + 20.0 * std::log10 (mid::makeupGain), 0.45);
}

// Turns a fractional step index back into Hz through the table. The peak glides are even in Hz, so
// the index itself need not move evenly and cannot be compared directly.
double lowPeakHz (double index) { return valueAtStep (mid::lowPeakHz, index); }

double highPeakHz (double index) { return valueAtStep (mid::highPeakHz, index); }

// The dip frequency glides linearly in its index, the peak frequencies linearly in Hz.
TEST (MidSection, FrequencyGlidesMoveInTheirDomains)
{
    MidSection s;
    push (s, MidSettings {});
    s.prepare (48000.0);
    settle (s, MidSettings {});
    const MidSettings to { 4, 10, 4, 0.5, 0.5, 0.5, true };
    const int K = s.controlBlockSize();
    std::vector<float> block (static_cast<std::size_t> (K), 0.0f);
    std::vector<MidNetworkValues> seen;
    for (int tick = 0; tick < s.glideTicks(); ++tick)
    {
        push (s, to);
        s.process (block.data(), K);
        seen.push_back (s.networkValues());
    }
    // seen[0] is the state after the first tick, so these steps are the movement during the second
    // tick; the loop below holds every later tick to the same size.
    const double dipStep = seen[1].dipIndex - seen[0].dipIndex;
    const double lowStep = lowPeakHz (seen[1].lowIndex) - lowPeakHz (seen[0].lowIndex);
    const double highStep = highPeakHz (seen[1].highIndex) - highPeakHz (seen[0].highIndex);
    // With 75 ticks the dip index covers 7 steps, 3 to 10, at about 0.093 a tick. The low peak
    // covers 800 Hz at about 10.7 Hz a tick, and the high peak 3500 Hz at about 46.7 Hz.
    EXPECT_NEAR (dipStep, 7.0 / s.glideTicks(), 1e-12);
    EXPECT_NEAR (lowStep, 800.0 / s.glideTicks(), 1e-9);
    EXPECT_NEAR (highStep, 3500.0 / s.glideTicks(), 1e-9);
    for (std::size_t t = 1; t < seen.size(); ++t)
    {
        EXPECT_NEAR (seen[t].dipIndex - seen[t - 1].dipIndex, dipStep, 1e-9);
        EXPECT_NEAR (lowPeakHz (seen[t].lowIndex) - lowPeakHz (seen[t - 1].lowIndex), lowStep, 1e-6);
        EXPECT_NEAR (highPeakHz (seen[t].highIndex) - highPeakHz (seen[t - 1].highIndex), highStep, 1e-6);
    }
    // The glide must land on the whole step exactly, without the rounding error that 75 added
    // increments could leave.
    EXPECT_EQ (seen.back().dipIndex, 10.0);
    EXPECT_EQ (seen.back().lowIndex, 4.0);
    EXPECT_EQ (seen.back().highIndex, 4.0);
}

// A second difference needs two earlier samples, so the start is raised to 2 at least. For a sine
// it is about the amplitude times the squared phase step: 1 kHz at 48 kHz and level 0.25 gives
// 0.25 * 0.131^2, or 0.0043. A sudden jump of 0.01 adds about 0.01 and stands out clearly.
double largestSecondDifference (const std::vector<float>& y, int from, int to)
{
    double largest = 0.0;
    for (auto i = static_cast<std::size_t> (std::max (from, 2)); i < static_cast<std::size_t> (to); ++i)
        largest = std::max (largest, std::abs (static_cast<double> (y[i]) - 2.0 * y[i - 1] + y[i - 2]));
    return largest;
}

// Turning any knob, stepped ones included, gives no click: the curvature of a 1 kHz tone never
// exceeds what the loudest steady setting shows.
TEST (MidSection, TurningKnobsDoesNotClick)
{
    const MidSettings start { 0, 3, 0, 0.0, 0.0, 0.0, true };
    std::vector<MidSettings> moves;
    MidSettings p = start;
    // p keeps its earlier changes, so each entry is the previous setting with one to three
    // controls moved. The frequency steps are turned both with their section at zero and with it
    // at full.
    p.lmFreqIndex = 4;
    moves.push_back (p);
    p.lmPeak = 1.0;
    moves.push_back (p);
    p.dipFreqIndex = 4;
    moves.push_back (p);
    p.dipAmount = 1.0;
    moves.push_back (p);
    p.hmFreqIndex = 1;
    moves.push_back (p);
    p.hmPeak = 1.0;
    moves.push_back (p);
    p.dipFreqIndex = 10;
    p.lmFreqIndex = 0;
    moves.push_back (p);
    p.eqIn = false;
    moves.push_back (p);
    p.eqIn = true;
    p.lmPeak = 0.2;
    p.hmFreqIndex = 4;
    moves.push_back (p);

    // The loudest steady curvature among all the settings visited.
    double steady = 0.0;
    for (const MidSettings& q : moves)
    {
        MidSection s;
        push (s, q);
        s.prepare (48000.0);
        const std::vector<float> y = runSine (s, q, 1000.0, 0.25, 9600);
        // Only the second half of each run counts, so the onset of the tone, which is itself a
        // kink, does not raise the limit.
        steady = std::max (steady, largestSecondDifference (y, 4800, 9600));
    }

    // One stage now goes through all the moves without a reset, after a run long enough for the
    // onset to die away.
    MidSection s;
    push (s, start);
    s.prepare (48000.0);
    runSine (s, start, 1000.0, 0.25, 9600);
    double turning = 0.0;
    int phase = 9600;
    for (const MidSettings& q : moves)
    {
        // 4800 samples are twice the 2400 of a glide, so each move ends before the next begins.
        const std::vector<float> y = runSine (s, q, 1000.0, 0.25, 4800, 64, 48000.0, phase);
        phase += 4800;
        turning = std::max (turning, largestSecondDifference (y, 2, 4800));
    }
    EXPECT_GT (steady, 0.0);
    EXPECT_LT (turning, 1.1 * steady);
}

// The cold design of the final setting is made in the background during the glide, then takes
// over exactly.
TEST (MidSection, BackgroundDesignCompletesWithinTheGlideAndTakesOver)
{
    for (int blockSize : { 64, 512 })
    {
        MidSection s;
        push (s, MidSettings {});
        s.prepare (48000.0);
        settle (s, MidSettings {});
        const MidSettings to { 3, 8, 2, 0.7, 1.0, 0.3, true };
        // 75 ticks of 32 samples: the design has 2400 samples to finish in.
        const int glideSamples = s.glideTicks() * s.controlBlockSize();

        std::vector<float> block (static_cast<std::size_t> (blockSize), 0.0f);
        int done = 0, finishedAt = -1, largestStepsInACall = 0;
        // Running four control blocks past the glide lets the finished design take over before it
        // is compared. Both block sizes end up at 2560 samples, in 40 calls of 64 or 5 calls of
        // 512.
        while (done < glideSamples + 4 * s.controlBlockSize())
        {
            const int before = s.backgroundJob().stepsTaken();
            push (s, to);
            s.process (block.data(), blockSize);
            if (s.backgroundJob().running() || s.backgroundJob().finished())
                largestStepsInACall = std::max (largestStepsInACall, s.backgroundJob().stepsTaken() - before);
            // This records where the call that finished the job began, so the offset is a whole
            // number of blocks: with blocks of 512 the latest that passes is 2048.
            if (finishedAt < 0 && s.backgroundJob().finished())
                finishedAt = done;
            done += blockSize;
        }
        ASSERT_GE (finishedAt, 0) << blockSize;
        EXPECT_LT (finishedAt, glideSamples) << blockSize;
        // The job has to be spread over the calls: fewer than ten steps in each, even when one
        // call covers 16 control blocks.
        EXPECT_LT (largestStepsInACall, 10) << blockSize;
        EXPECT_TRUE (s.lastDesignSucceeded());

        MidDesigner reference { DesignProfiles::mids };
        reference.setSampleRate (48000.0);
        ContinuousModel<6> model;
        std::array<double, MidNetwork::extraPoints> extra {};
        // Read after the glide, so the reference is designed from the values the stage ended on.
        const MidNetworkValues finalValues = s.networkValues();
        ASSERT_TRUE (MidNetwork::buildModel (finalValues, model));
        MidNetwork::extraFrequencies (finalValues, extra);
        StateSpaceDesign<6> cold;
        ASSERT_TRUE (reference.design (model, extra.data(), MidNetwork::extraPoints, false, cold));
        // The coefficients must be equal, not merely close: the design made in steps has to do the
        // same arithmetic as the one made in a single call.
        EXPECT_EQ (s.currentDesign().coeffs, cold.coeffs) << blockSize;
        EXPECT_EQ (s.designer().previousGridSize(), reference.previousGridSize());
    }
}

TEST (MidSection, ProcessAllocatesNothingWhileGlidingAndDesigning)
{
    MidSection s;
    push (s, MidSettings {});
    s.prepare (48000.0);
    settle (s, MidSettings {});
    // The buffer and the targets are created before the scope opens, so their own allocations are
    // not counted.
    std::vector<float> block (512);
    // clang-format off
    std::vector<MidSettings> targets { { 4, 10, 4, 1.0, 1.0, 1.0, true }, { 1, 2, 3, 0.2, 0.0, 0.6, false },
                                       { 2, 6, 1, 0.5, 0.5, 0.5, true } };
    // clang-format on
    bool jobSeen = false;
    test::AllocationScope scope;
    for (const MidSettings& t : targets)
        for (int b = 0; b < 12; ++b)
        {
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<float> (0.5 * std::sin (0.07 * static_cast<double> (b * 512 + static_cast<int> (i))));
            push (s, t);
            // 100 is not a multiple of 32, so calls also begin and end inside a control block.
            // Each target gets 6 * 512 + 6 * 100 = 3672 samples, enough for its 2400-sample glide.
            s.process (block.data(), b % 2 == 0 ? 512 : 100);
            jobSeen = jobSeen || s.backgroundJob().running();
        }
    EXPECT_EQ (scope.finish(), 0);
    // Without this the test could pass with no background design ever running.
    EXPECT_TRUE (jobSeen);
}

TEST (MidSection, ResetSnapsToTheSettingsAndClearsTheState)
{
    MidSection s;
    push (s, MidSettings {});
    s.prepare (48000.0);
    runSine (s, MidSettings {}, 300.0, 0.8, 2048);
    const MidSettings to { 2, 7, 3, 0.4, 0.9, 0.1, true };
    runSine (s, to, 300.0, 0.8, 700); // stop mid-glide
    s.reset();

    // The stage was stopped well inside the 2400-sample glide, yet reset must give the target
    // itself. Amounts from 0 to 1 become positions from 0 to 10: 0.4 gives 4, 0.9 gives 9 and 0.1
    // gives 1.
    const MidNetworkValues v = s.networkValues();
    EXPECT_EQ (v.lowIndex, 2.0);
    EXPECT_EQ (v.dipIndex, 7.0);
    EXPECT_EQ (v.highIndex, 3.0);
    EXPECT_DOUBLE_EQ (v.lowPosition, 4.0);
    EXPECT_DOUBLE_EQ (v.dipPosition, 9.0);
    EXPECT_DOUBLE_EQ (v.highPosition, 1.0);
    EXPECT_FALSE (s.backgroundJob().running());

    // After the loud tone, exact zeros from the first sample on show that no filter, delay line or
    // flux value outlived the reset.
    std::vector<float> zeros (256, 0.0f);
    push (s, to);
    s.process (zeros.data(), 256);
    for (float z : zeros)
        ASSERT_EQ (z, 0.0f);

    // The installed design is the accurate one of the new setting.
    MidSection fresh;
    // Pushed before prepare, so this stage designs for the setting directly and never glides.
    push (fresh, to);
    fresh.prepare (48000.0);
    EXPECT_EQ (s.currentDesign().coeffs, fresh.currentDesign().coeffs);
}

TEST (MidSection, CopiesCarryTheWholeState)
{
    MidSection a;
    push (a, MidSettings {});
    a.prepare (48000.0);
    settle (a, MidSettings {});
    const MidSettings to { 3, 1, 2, 0.8, 0.3, 0.6, true };
    runSine (a, to, 440.0, 0.7, 1000); // mid-glide, background job under way
    MidSection b;
    b = a;
    // The first stage runs to the end before the copy starts. If the two shared a buffer or a
    // pointer, the first run would change what the copy reads and the outputs would differ. The
    // 6000 samples go past the end of the glide, so the copied job is also completed and
    // installed.
    const std::vector<float> ya = runSine (a, to, 440.0, 0.7, 6000, 64, 48000.0, 1000);
    const std::vector<float> yb = runSine (b, to, 440.0, 0.7, 6000, 64, 48000.0, 1000);
    EXPECT_EQ (ya, yb);
}

// Settling to rest decides on the stage's own ticks, wherever the blocks are cut: after music in
// whole ticks, silence in runs that cut every tick in two (as the engine's sub-blocks do once a
// block of odd length has moved the ticks) comes to rest at exact zeros within the time silence
// in whole ticks takes (2.3 s here). The oversampler's lines hold values past a short run that
// no later run reads; they must not keep the stage from resting.
TEST (MidSection, ComesToRestInSilenceWhereverTheBlocksAreCut)
{
    // 64 is two whole ticks; 20 and 12 add up to one tick of 32, cut once inside; 7 moves the cut
    // along and meets a tick boundary only every 224 samples.
    for (const auto& silentBlocks : { std::vector<int> { 64 }, std::vector<int> { 20, 12 }, std::vector<int> { 7 } })
    {
        SCOPED_TRACE ("silence in blocks of " + std::to_string (silentBlocks[0]));
        MidSection s;
        const MidSettings p {};
        push (s, p);
        s.prepare (48000.0);
        s.setGainAfterDb (0.0);
        settle (s, p);
        // 24000 samples are 750 whole ticks, so the silence starts on a tick boundary in all three
        // cases and only its own blocks cut the ticks.
        runSine (s, p, 220.0, 0.5, 24000);
        std::vector<float> block (64);
        bool resting = false;
        int done = 0;
        for (int k = 0; done < 3 * 48000 && ! resting; ++k)
        {
            const int n = silentBlocks[(size_t) k % silentBlocks.size()];
            // process writes its output over the input, so the run has to be cleared again before
            // each call, or the stage would be fed its own tail.
            std::fill_n (block.begin(), n, 0.0f);
            push (s, p);
            s.process (block.data(), n);
            // Only exact zeros count as rest; a tail that is merely very small keeps the loop
            // going until the limit of 3 s.
            resting = std::all_of (block.begin(), block.begin() + n, [] (float x) { return x == 0.0f; });
            done += n;
        }
        EXPECT_TRUE (resting) << "after " << done << " samples of silence";
    }
}

} // namespace
} // namespace korvel
