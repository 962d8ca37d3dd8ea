#pragma once
// A processor prepared at 48 kHz with 512-sample blocks, for the tests that drive it as a host does.

#include "TestSignals.h"
#include "core/plugin/KorvelProcessor.h"

#include <gtest/gtest.h>

namespace korvel::test
{

struct ProcessorFixture : ::testing::Test
{
    static constexpr double fs = 48000.0;
    static constexpr int blockSize = 512;

    KorvelProcessor processor;
    juce::MidiBuffer midi;

    void SetUp() override { processor.prepareToPlay (fs, blockSize); }

    // A value in the parameter's own units, as the host would set it.
    void set (const juce::String& id, float value)
    {
        auto* p = processor.getState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // A value as the parameter's text shows it ("Low", "80 Hz").
    void setText (const juce::String& id, const juce::String& text)
    {
        auto* p = processor.getState().getParameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    // A block of `n` samples of a sine per channel, continuing at `start`.
    static juce::AudioBuffer<float> sineBlock (int channels, int n, double hz, float amplitude, int start = 0,
                                               float rightSign = 1.0f)
    {
        const auto x = sine (n, amplitude, hz, fs, start);
        juce::AudioBuffer<float> b (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                b.setSample (ch, i, (ch == 1 ? rightSign : 1.0f) * x[(size_t) i]);
        return b;
    }
};

} // namespace korvel::test
