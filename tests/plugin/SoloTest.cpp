/*
 * Plays sine tones through the processor and compares output levels to check which frequencies
 * each solo choice lets through.
 */
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvel;

namespace
{
struct SoloFixture : test::ProcessorFixture
{
    // Running sample position, kept between calls so that consecutive blocks join up in one sine.
    int phase = 0;

    // Plays a sine for about 0.2 s and returns the RMS of the last block.
    float playSine (double hz)
    {
        float rms = 0.0f;
        for (int b = 0; b < 20; ++b, phase += blockSize)
        {
            auto x = sineBlock (2, blockSize, hz, 0.25f, phase);
            processor.processBlock (x, midi);
            // Overwritten on every pass, so only the 20th block counts and the 19 before it give
            // the filters time to settle after a change.
            rms = x.getRMSLevel (0, 0, blockSize);
        }
        return rms;
    }
};
} // namespace

TEST_F (SoloFixture, LowAndHighBandLimitTheOutput)
{
    const float open = playSine (5000.0);
    setText ("solo", "Low");
    EXPECT_LT (playSine (5000.0), 0.01f * open);
    EXPECT_GT (playSine (60.0), 0.5f * open);

    setText ("solo", "High");
    EXPECT_LT (playSine (60.0), 0.01f * open);
    EXPECT_GT (playSine (8000.0), 0.5f * open);

    setText ("solo", "Off");
    EXPECT_NEAR (playSine (60.0), open, 0.1f * open);
}

TEST_F (SoloFixture, FiltersSoloPlaysWhatTheCutsRemove)
{
    setText ("solo", "Filters");
    EXPECT_LT (playSine (100.0), 1e-3f); // no cut: nothing removed

    setText ("l_low_cut", "500 Hz");
    EXPECT_GT (playSine (100.0), 0.1f);
}
