#include "core/plugin/KorvelProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;

namespace
{
struct SoloFixture : ::testing::Test
{
    KorvelProcessor processor;
    juce::MidiBuffer midi;
    int phase = 0;

    void SetUp() override { processor.prepareToPlay (48000.0, 512); }

    void set (const juce::String& id, const juce::String& text)
    {
        auto* p = processor.getState().getParameter (id);
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    // Plays a sine for about 0.2 s and returns the RMS of the last block.
    float playSine (double hz)
    {
        float rms = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            juce::AudioBuffer<float> x (2, 512);
            for (int i = 0; i < 512; ++i, ++phase)
                for (int ch = 0; ch < 2; ++ch)
                    x.setSample (ch, i, 0.25f * (float) std::sin (2.0 * M_PI * hz * phase / 48000.0));
            processor.processBlock (x, midi);
            rms = x.getRMSLevel (0, 0, 512);
        }
        return rms;
    }
};
} // namespace

TEST_F (SoloFixture, LowAndHighBandLimitTheOutput)
{
    const float open = playSine (5000.0);
    set ("solo", "Low");
    EXPECT_LT (playSine (5000.0), 0.01f * open);
    EXPECT_GT (playSine (60.0), 0.5f * open);

    set ("solo", "High");
    EXPECT_LT (playSine (60.0), 0.01f * open);
    EXPECT_GT (playSine (8000.0), 0.5f * open);

    set ("solo", "Off");
    EXPECT_NEAR (playSine (60.0), open, 0.1f * open);
}

TEST_F (SoloFixture, FiltersSoloPlaysWhatTheCutsRemove)
{
    set ("solo", "Filters");
    EXPECT_LT (playSine (100.0), 1e-3f);  // no cut: nothing removed

    set ("l_low_cut", "500 Hz");
    EXPECT_GT (playSine (100.0), 0.1f);
}
