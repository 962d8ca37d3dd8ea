/*
 * Drives a whole KorvelProcessor as a host would and checks what shows from outside: which engine
 * is active, which samples come out, which bus layouts are accepted and when a reset is taken.
 * Tests on ProcessorFixture use its processor and MIDI buffer; those that need their own layout or
 * clock build a processor themselves. Order matters in the engine tests: a parameter has to move
 * before the first block with samples, because that block decides whether engine 1 replaces engine
 * 0.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace korvel;

namespace
{
constexpr double fs = 48000.0;

using test::ProcessorFixture;

// A test block: a 382 Hz sine per channel.
juce::AudioBuffer<float> sine (int channels, int n, float amplitude = 0.5f)
{
    return ProcessorFixture::sineBlock (channels, n, 382.0, amplitude);
}
} // namespace

TEST_F (ProcessorFixture, EmptyBlocksDoNotCountAsPlayback)
{
    // Both kinds of empty block are tried: channels without samples here, samples without channels
    // next.
    juce::AudioBuffer<float> none (2, 0);
    processor.processBlock (none, midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    processor.processBlock (noChannels, midi);
    // Nothing ran, so the standby engine may still take over on the first real block.
    set ("l_lf_boost", 3.0f);
    auto b = sine (2, 64);
    processor.processBlock (b, midi);
    // Had either empty block counted as playback, the handover would be closed and engine 0 still
    // active.
    EXPECT_EQ (processor.getActiveEngineIndex(), 1);
}

TEST_F (ProcessorFixture, ExtraChannelsAreCleared)
{
    // The third channel carries the sine too, so zeros found there afterwards were written by the
    // processor.
    auto b = sine (3, 300);
    const auto in = b;
    processor.processBlock (b, midi);
    // Output starts late by the latency, so the level is read from sample 200 on.
    EXPECT_GT (b.getMagnitude (0, 200, 100), 0.0f);
    EXPECT_GT (b.getMagnitude (1, 200, 100), 0.0f);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (b.getSample (2, i), 0.0f);
}

TEST (ProcessorLayout, MonoAndStereoAreTheOnlyLayoutsForTheMainBusAndTheKey)
{
    KorvelProcessor p;
    using Set = juce::AudioChannelSet;
    // The order of the calls sets the bus index: input bus 0 is the main one, input bus 1 the key.
    auto layout = [] (Set in, Set out, Set key) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (key);
        l.outputBuses.add (out);
        return l;
    };
    struct Case
    {
        Set in, out, key;
        bool supported;
    };
    // Main input and output must have the same width. The key may be off, mono or stereo whatever
    // the main width is, so a mono main with a stereo key passes and a 5.1 key fails.
    for (const auto& c : { Case { Set::mono(), Set::mono(), Set::disabled(), true },
                           Case { Set::stereo(), Set::stereo(), Set::disabled(), true },
                           Case { Set::stereo(), Set::stereo(), Set::stereo(), true },
                           Case { Set::stereo(), Set::stereo(), Set::mono(), true },
                           Case { Set::mono(), Set::mono(), Set::mono(), true },
                           Case { Set::mono(), Set::mono(), Set::stereo(), true },
                           Case { Set::stereo(), Set::stereo(), Set::create5point1(), false },
                           Case { Set::mono(), Set::stereo(), Set::disabled(), false },
                           Case { Set::create5point1(), Set::create5point1(), Set::disabled(), false } })
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out, c.key)), c.supported)
            << c.in.getDescription() << " / " << c.key.getDescription();
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    // The key input is there but off, so that a host that routes none sees in = out.
    ASSERT_EQ (p.getBusCount (true), 2);
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Key");
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_FALSE (p.getBus (true, 1)->isEnabledByDefault());
    // A disabled bus adds no channels: 2 for the main input plus 0 for the key.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
}

TEST (ProcessorLayout, MonoProcessesChannelZeroOnly)
{
    // Bypassed from the start, a mono block comes out as the input delayed by the latency.
    KorvelProcessor p;
    // The first list holds the input buses, main then key, the second the output bus. It is set
    // before prepareToPlay, so that the engine is prepared for one channel.
    ASSERT_TRUE (p.setBusesLayout ({ { juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled() }, { juce::AudioChannelSet::mono() } }));
    auto* bypass = p.getState().getParameter ("bypass");
    bypass->setValueNotifyingHost (1.0f);
    p.prepareToPlay (fs, 512);
    EXPECT_EQ (p.getEngine (p.getActiveEngineIndex()).getNumChannels(), 1);
    const int latency = p.getLatencySamples();
    juce::MidiBuffer midi;
    // One call with 2000 samples, although prepareToPlay announced 512.
    auto b = sine (1, 2000);
    // processBlock works in place, so the input has to be copied first.
    const auto in = b;
    p.processBlock (b, midi);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (b.getSample (0, i), i < latency ? 0.0f : in.getSample (0, i - latency)) << i;
}

namespace
{
// The processor takes a plain function as its clock, so the time sits in a global that the test
// moves by hand.
double testClockMs = 0.0;
double testClock() { return testClockMs; }
} // namespace

TEST (ProcessorReset, IsIgnoredWithin100MsAfterBypassSwitchesOnWhilePlaying)
{
    testClockMs = 5000.0;
    KorvelProcessor p (testClock);
    p.prepareToPlay (fs, 512);
    juce::MidiBuffer midi;
    auto b = sine (2, 64);
    // Without a block having run, the reset would be taken at any time, as the next test shows.
    p.processBlock (b, midi);
    p.getState().getParameter ("bypass")->setValueNotifyingHost (1.0f);
    testClockMs += 99.0;
    p.reset();
    EXPECT_FALSE (p.isResetPending());

    testClockMs += 1.0;
    // Bypass went on at 5000 ms: the reset at 5099 was dropped, the one at 5100 is taken, so the
    // window ends at exactly 100 ms.
    p.reset();
    EXPECT_TRUE (p.isResetPending());
    // reset() only leaves a request; the next block clears it.
    p.processBlock (b, midi);
    EXPECT_FALSE (p.isResetPending());
}

TEST_F (ProcessorFixture, ResetBeforePlaybackIsAlwaysTaken)
{
    set ("bypass", 1.0f);
    processor.reset();
    EXPECT_TRUE (processor.isResetPending());
}

TEST_F (ProcessorFixture, StandbyTakesOverWhenNothingMovedSince)
{
    EXPECT_EQ (processor.getActiveEngineIndex(), 0);
    set ("l_hf_boost", 4.0f); // message thread: re-prepares the standby engine
    auto b = sine (2, 64);
    processor.processBlock (b, midi);
    EXPECT_EQ (processor.getActiveEngineIndex(), 1);
    // The parameter's 4.0 arrives in the engine as 0.4. Reading it from engine 1 shows that the
    // standby engine was prepared with the new value.
    EXPECT_DOUBLE_EQ (processor.getEngine (1).settings.channels[0].shelf.hfBoost, 0.4);

    // Once audio runs, the handover is gone for good.
    set ("l_hf_boost", 5.0f);
    processor.processBlock (b, midi);
    EXPECT_EQ (processor.getActiveEngineIndex(), 1);
}

TEST_F (ProcessorFixture, StandbyIsRefusedWhenAParameterMovedAfterwards)
{
    set ("l_hf_boost", 4.0f);
    // The standby engine now holds the boost but not the dip, so taking it over would play
    // outdated settings.
    std::thread other ([this] { set ("l_dip", 2.0f); }); // not the message thread: no re-prepare
    // Joined before the block, so that both changes are in place when the block compares them.
    other.join();
    auto b = sine (2, 64);
    processor.processBlock (b, midi);
    EXPECT_EQ (processor.getActiveEngineIndex(), 0);
}

TEST_F (ProcessorFixture, NonFiniteAndHugeInputNeverReachesTheOutput)
{
    set ("bypass", 1.0f); // the dry path too
    auto b = sine (2, 256);
    b.setSample (0, 40, 1.0e6f);
    b.setSample (1, 41, -3.0e38f);
    b.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    b.setSample (1, 20, std::numeric_limits<float>::infinity());
    // Below FLT_MIN (about 1.2e-38), so this one is a denormal.
    b.setSample (1, 30, 1e-40f);
    processor.processBlock (b, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
        {
            const float v = b.getSample (ch, i);
            ASSERT_TRUE (std::isfinite (v));
            // The sine peaks at 0.5, so a bound of 1 lets it through and catches what is left of
            // the huge samples.
            ASSERT_LT (std::abs (v), 1.0f);
            ASSERT_TRUE (v == 0.0f || std::abs (v) >= FLT_MIN);
        }
}

TEST_F (ProcessorFixture, LatencyIsTheEngineLatency)
{
    EXPECT_EQ (processor.getLatencySamples(), processor.getEngine (0).getLatency());
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 2.5);
    EXPECT_EQ (processor.getName(), "KORVEL");
}
