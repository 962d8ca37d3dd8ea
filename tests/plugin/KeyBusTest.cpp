// The key input at the processor: what a loud key on a quiet main signal does with each source,
// and that an unconnected key bus leaves today's output as it was.

#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace korvel;

namespace
{
constexpr double fs = 48000.0;
constexpr int blockSize = 512;
constexpr int blocks = 60;

using Set = juce::AudioChannelSet;

struct KeyedProcessor
{
    KorvelProcessor processor;
    juce::MidiBuffer midi;

    KeyedProcessor (Set key, const char* source, const char* mode = "Stereo")
    {
        EXPECT_TRUE (processor.setBusesLayout ({ { Set::stereo(), key }, { Set::stereo() } }));
        for (const char* set : { "l_", "r_" })
        {
            setText (juce::String (set) + "in_fet", "On");
            setText (juce::String (set) + "fet_key_src", source);
        }
        setText ("mode", mode);
        processor.prepareToPlay (fs, blockSize);
    }

    void setText (const juce::String& id, const juce::String& text)
    {
        auto* p = processor.getState().getParameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    // The main output of a quiet 220 Hz tone with a loud 60 Hz key on whatever key channels the
    // buffer has; the key channels must come back as they went in.
    juce::AudioBuffer<float> run()
    {
        const int channels = processor.getTotalNumInputChannels();
        juce::AudioBuffer<float> out (2, blockSize * blocks);
        for (int k = 0; k < blocks; ++k)
        {
            const auto main = test::ProcessorFixture::sineBlock (2, blockSize, 220.0, 0.05f, k * blockSize);
            const auto key = test::ProcessorFixture::sineBlock (2, blockSize, 60.0, 0.9f, k * blockSize);
            juce::AudioBuffer<float> b (channels, blockSize);
            for (int ch = 0; ch < channels; ++ch)
                b.copyFrom (ch, 0, ch < 2 ? main : key, ch % 2, 0, blockSize);
            const juce::AudioBuffer<float> sent (b);
            processor.processBlock (b, midi);
            for (int ch = 2; ch < channels; ++ch)
                EXPECT_EQ (0, std::memcmp (b.getReadPointer (ch), sent.getReadPointer (ch), sizeof (float) * blockSize));
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, k * blockSize, b, ch, 0, blockSize);
        }
        return out;
    }
};

float tailPeak (const juce::AudioBuffer<float>& b)
{
    const int n = b.getNumSamples();
    return std::max (b.getMagnitude (0, n * 3 / 4, n / 4), b.getMagnitude (1, n * 3 / 4, n / 4));
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}
} // namespace

TEST (KeyBus, ALoudKeyCompressesTheQuietMainSignalOnlyWhenExternal)
{
    for (const char* mode : { "Stereo", "Dual L/R", "Mid/Side" })
        for (auto key : { Set::stereo(), Set::mono() })
        {
            SCOPED_TRACE (juce::String (mode) + ", " + key.getDescription());
            KeyedProcessor internal (key, "Internal", mode), external (key, "External", mode);
            const auto plain = internal.run(), keyed = external.run();
            EXPECT_TRUE (external.processor.isKeyConnected());
            EXPECT_LT (juce::Decibels::gainToDecibels (tailPeak (keyed) / tailPeak (plain)), -6.0f);
        }
}

// An unconnected key bus changes no bit: External falls back to the internal key, and both equal
// an instance whose key bus was never touched.
TEST (KeyBus, WithoutAKeyExternalGivesTodaysOutputBitForBit)
{
    KeyedProcessor untouched (Set::disabled(), "Internal"), external (Set::disabled(), "External");
    const auto want = untouched.run();
    EXPECT_TRUE (sameBits (external.run(), want));
    EXPECT_FALSE (external.processor.isKeyConnected());
}

// A host may leave the key's channels out of the buffer although it enabled the bus.
TEST (KeyBus, ABufferWithoutTheKeyChannelsFallsBack)
{
    KeyedProcessor external (Set::stereo(), "External"), internal (Set::disabled(), "Internal");
    juce::MidiBuffer midi;
    for (int k = 0; k < 20; ++k)
    {
        auto a = test::ProcessorFixture::sineBlock (2, blockSize, 220.0, 0.05f, k * blockSize);
        auto b = a;
        external.processor.processBlock (a, midi);
        internal.processor.processBlock (b, midi);
        ASSERT_TRUE (sameBits (a, b)) << k;
    }
    EXPECT_FALSE (external.processor.isKeyConnected());
}

// The key bus adds no latency: the stages ahead of the compressor delay the key instead.
TEST (KeyBus, TheReportedLatencyStaysAsItWas)
{
    KeyedProcessor keyed (Set::stereo(), "External"), plain (Set::disabled(), "Internal");
    EXPECT_EQ (keyed.processor.getLatencySamples(), plain.processor.getLatencySamples());
}
