/*
 * Checks what a reset does to the sound, depending on whether audio has already run. During
 * playback the output must carry on close to that of a second player that was never reset; before
 * the first block the engine simply starts from silence. The latency marks the stretch where the
 * two behaviours differ.
 */
#include "core/plugin/KorvelProcessor.h"
#include "dsp/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;

namespace
{
// The phase runs on across calls, so two players given the same calls receive identical input.
struct Player
{
    KorvelProcessor processor;
    juce::MidiBuffer midi;
    int phase = 0;

    Player() { processor.prepareToPlay (48000.0, 512); }

    juce::AudioBuffer<float> play (int n)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int i = 0; i < n; ++i, ++phase)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.25f * (float) std::sin (2.0 * pi * 220.0 * phase / 48000.0 + ch));
        processor.processBlock (b, midi);
        return b;
    }
};

// Largest sample difference over both channels; both buffers must hold at least n samples.
double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int n)
{
    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            worst = std::max (worst, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
} // namespace

TEST (ResetDuringPlayback, ContinuesWithoutAGap)
{
    Player reset, steady;
    for (int block = 0; block < 20; ++block)
    {
        reset.play (512);
        steady.play (512);
    }
    reset.processor.reset();
    const auto continued = reset.play (512);
    const auto expected = steady.play (512);
    const int latency = reset.processor.getLatencySamples();
    ASSERT_GT (latency, 0);
    // Without the continuation the first `latency` samples would be silent.
    EXPECT_GT (continued.getRMSLevel (0, 0, latency), 0.5f * expected.getRMSLevel (0, 0, latency));
    EXPECT_LT (maxDifference (continued, expected, 512), 0.05); // measured 0.028; a gap would be 0.28
}

TEST (ResetDuringPlayback, ResetBeforeTheFirstBlockOnlyClearsTheEngine)
{
    Player p;
    p.processor.reset();
    const auto first = p.play (512);
    const int latency = p.processor.getLatencySamples();
    // Exactly zero: with nothing played before, there is no earlier sound to continue.
    EXPECT_EQ (first.getMagnitude (0, 0, latency), 0.0f);
    EXPECT_GT (first.getMagnitude (0, latency, 512 - latency), 0.1f);
}
